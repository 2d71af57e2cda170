/*
 * Defines the one global record of the current operator.
 */
#include "operators/user.h"

clsUser objCurrentUser;
