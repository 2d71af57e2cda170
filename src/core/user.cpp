/*
 * Defines objCurrentUser, the one global operator record the header declares.
 */
#include "core/user.h"

clsUser objCurrentUser;
