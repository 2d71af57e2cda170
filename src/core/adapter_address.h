#pragma once
// A network adapter's address in the one form the program keeps and compares
// it in: twelve upper-case hexadecimal digits, no separators (the form the
// computer's own adapters are listed in). A workstation may write its adapter
// with or without separators, in either case; written any way, it is one
// adapter, one place, one regular, one session's workstation. Every address
// that comes in from outside (a workstation's report, the stored settings, a
// stored row) is put in this form where it enters, so that everything after
// compares plain texts.

#include <QString>

namespace adapteraddress {
// The adapter address `text` names, in the one form; empty when it names
// none. An address is twelve hexadecimal digits, alone or in six pairs with
// one separator, ":" or "-", the same throughout (17 characters); nothing
// else (no blanks around it, no other separator, no other length).
QString canonical(const QString& text);
}  // namespace adapteraddress
