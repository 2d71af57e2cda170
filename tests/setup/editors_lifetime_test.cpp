// The editors of the options dialog's pages watch its controls: they go in
// the dialog's destructor, before any of its controls does, so that no event
// of a control being torn down reaches an editor of a dialog already gone.
#include "setup_fixture.h"

#include "setup/goods_editor.h"
#include "setup/postpaid_references.h"
#include "setup/tariff_editor.h"

#include <QLineEdit>
#include <QTabBar>
#include <ostream>

inline void PrintTo(const QStringList& list, std::ostream* os) { *os << list.join(u' ').toStdString(); }

TEST_F(SetupTest, TheEditorsGoBeforeAnyControlOfTheDialog) {
    auto dialog = openOptions(6);
    dialog->txtServicePrice->setFocus();
    QStringList gone;
    const auto watch = [&gone](QObject* object, const QString& name) {
        ASSERT_NE(object, nullptr) << name.toStdString();
        QObject::connect(object, &QObject::destroyed, [&gone, name] { gone << name; });
    };
    watch(dialog->findChild<TariffEditor*>(), QStringLiteral("tariffs"));
    watch(dialog->findChild<PostpaidReferences*>(), QStringLiteral("references"));
    watch(dialog->findChild<GoodsEditor*>(), QStringLiteral("goods"));
    watch(dialog->tbsTabs, QStringLiteral("tabs"));
    watch(dialog->txtServicePrice, QStringLiteral("price"));
    dialog.reset();
    EXPECT_EQ(gone, QStringList({"tariffs", "references", "goods", "tabs", "price"}));
}
