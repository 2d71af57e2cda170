// The options dialog's pages 3, 5 and 6 get their editors through its hooks:
// one editor object of each kind per dialog, a child of it.
#include "options/frm_options.h"
#include "options/options_hooks.h"
#include "setup/goods_editor.h"
#include "setup/postpaid_references.h"
#include "setup/setup_hooks.h"
#include "setup/tariff_editor.h"

namespace {
template <class Editor>
Editor* editorOf(frmOptions& dialog) {
    return dialog.findChild<Editor*>(QString(), Qt::FindDirectChildrenOnly);
}
}  // namespace

namespace setup {
void installEditors() {
    OptionsHooks& h = optionsHooks();
    h.connectEditors = [](frmOptions& dialog) {
        new TariffEditor(dialog);
        new PostpaidReferences(dialog);
        new GoodsEditor(dialog);
    };
    h.disconnectEditors = [](frmOptions& dialog) {
        delete editorOf<TariffEditor>(dialog);
        delete editorOf<PostpaidReferences>(dialog);
        delete editorOf<GoodsEditor>(dialog);
    };
    h.fillRecharges = [](frmOptions& dialog) {
        if (auto* e = editorOf<TariffEditor>(dialog)) e->subFillRecharges();
    };
    h.fillLocalServices = [](frmOptions& dialog) {
        if (auto* e = editorOf<GoodsEditor>(dialog)) e->subFillLocalServices();
    };
    h.initPostpaidSs = [](frmOptions& dialog) {
        if (auto* e = editorOf<PostpaidReferences>(dialog)) e->subInitPostpaidSs();
    };
}
}  // namespace setup
