// The tree of the preset and asset tables keeps each fitted column's width
// between the header's questions: whatever changes, the width it gives a
// column must be the one a tree built anew with the same rows gives.

#include "tamselview/fittedtreewidget.h"
#include "tamselview/placedrow.h"

#include <QApplication>
#include <QHeaderView>
#include <QPixmap>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Count of columns MakeTree sets up. In "a column more" it is also the 0-based index of the added
// fourth column.
constexpr int Columns = 3;

// A tree of the view's kind: every column fits its contents.
std::unique_ptr<FittedTreeWidget> MakeTree(const QFont& Font) {
    // The tree gets a fixed size and is shown so that processing events lays out the header. Each
    // ResizeToContents section then asks the tree for its width. Every tree is built here, so the
    // changed tree and its fresh copy differ only in what happened to them.
    auto Tree = std::make_unique<FittedTreeWidget>();
    Tree->setFont(Font);
    Tree->setColumnCount(Columns);
    for (int Column = 0; Column < Columns; ++Column)
        Tree->header()->setSectionResizeMode(Column, QHeaderView::ResizeToContents);
    Tree->resize(900, 300);
    Tree->show();
    return Tree;
}

// The same rows and settings in a tree that never measured anything.
std::unique_ptr<FittedTreeWidget> Anew(const FittedTreeWidget& Tree) {
    // Copies the column count and modes, root decoration, icon size and font, which the cases may
    // have changed. Then it clones each top-level row in order. After "every row goes" the copy
    // has no rows either.
    auto Fresh = MakeTree(Tree.font());
    Fresh->setColumnCount(Tree.columnCount());
    for (int Column = 0; Column < Tree.columnCount(); ++Column)
        Fresh->header()->setSectionResizeMode(Column, QHeaderView::ResizeToContents);
    Fresh->setRootIsDecorated(Tree.rootIsDecorated());
    Fresh->setIconSize(Tree.iconSize());
    for (int Row = 0; Row < Tree.topLevelItemCount(); ++Row)
        Fresh->addTopLevelItem(Tree.topLevelItem(Row)->clone());
    return Fresh;
}

// A filled 16 by 16 pixmap gives the icon cases an icon with visible content and a known starting
// size.
QPixmap Square() {
    QPixmap Pixmap(16, 16);
    Pixmap.fill(Qt::red);
    return Pixmap;
}

} // namespace

// Each case starts from its own tree and lets the header measure every column before the change.
// It then compares each column's width with that of a tree built anew from the result. A width
// cached from before the change shows up as a mismatch.
TEST(FittedTree, ColumnsFollowEveryChangeOfTheRows) {
    struct Case {
        const char* What;
        std::function<void(FittedTreeWidget&)> Change;
    };
    // The cases rely on the starting rows: row 0 holds the widest first-column text, 40 M's, and
    // row 2 is the one given an icon.
    const Case Cases[] = {
        {"a short text grows", [](FittedTreeWidget& T) { T.topLevelItem(1)->setText(1, QString(80, 'W')); }},
        {"the widest text shrinks", [](FittedTreeWidget& T) { T.topLevelItem(0)->setText(0, "w"); }},
        {"the widest row goes", [](FittedTreeWidget& T) { delete T.takeTopLevelItem(0); }},
        {"a wider row comes",
         [](FittedTreeWidget& T) {
             // At 90 M's, this row is wider than row 0's 40, so column 0 must grow.
             T.addTopLevelItem(new QTreeWidgetItem({QString(90, 'M'), "b", "c"}));
         }},
        {"every row goes", [](FittedTreeWidget& T) { T.clear(); }},
        {"an icon is set", [](FittedTreeWidget& T) { T.topLevelItem(2)->setIcon(2, QIcon(Square())); }},
        {"a larger icon size",
         [](FittedTreeWidget& T) {
             // The small icon is measured first, so the change under test is the icon size alone.
             T.topLevelItem(2)->setIcon(2, QIcon(Square()));
             QApplication::processEvents();
             T.setIconSize(QSize(64, 64));
         }},
        {"a larger font",
         [](FittedTreeWidget& T) {
             QFont Font = T.font();
             Font.setPointSize(Font.pointSize() * 2);
             T.setFont(Font);
         }},
        {"the root decorated", [](FittedTreeWidget& T) { T.setRootIsDecorated(true); }},
        {"a column more",
         [](FittedTreeWidget& T) {
             // The new section needs its own resize mode, because MakeTree set modes only for
             // sections 0 to 2.
             T.setColumnCount(Columns + 1);
             T.header()->setSectionResizeMode(Columns, QHeaderView::ResizeToContents);
             T.topLevelItem(1)->setText(Columns, QString(30, 'X'));
         }},
        {"sorted", [](FittedTreeWidget& T) { T.sortItems(1, Qt::DescendingOrder); }},
        {"texts of a row change at once",
         [](FittedTreeWidget& T) {
             // The row is measured with short texts first, so that SetTexts widens two columns in
             // one call.
             auto* Row = new PlacedRow({"a", "b", "c"});
             T.addTopLevelItem(Row);
             QApplication::processEvents();
             Row->SetTexts({QString(70, 'W'), "b", QString(50, 'W')});
         }},
        {"the widest row's texts change at once",
         [](FittedTreeWidget& T) {
             // With 60 M's this row is the widest in column 0. Its shrinking to "m" must bring
             // column 0 back to row 0's 40 M's, while column 1 grows from "123" to "1234".
             auto* Row = new PlacedRow({QString(60, 'M'), "b", "c"});
             T.insertTopLevelItem(0, Row);
             QApplication::processEvents();
             Row->SetTexts({"m", "1234", "c"});
         }},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        auto Tree = MakeTree(QApplication::font());
        // Starting undecorated is what makes "the root decorated" a change.
        Tree->setRootIsDecorated(false);
        Tree->addTopLevelItems({new QTreeWidgetItem({QString(40, 'M'), "1", "one"}),
                                new QTreeWidgetItem({"short", "12", "two lines\nthe second a long one"}),
                                new QTreeWidgetItem({"s", "123", "three"})});
        QApplication::processEvents(); // the header has asked for every width
        C.Change(*Tree);
        QApplication::processEvents();
        const auto Fresh = Anew(*Tree);
        QApplication::processEvents();
        // Uses the changed tree's column count, which Anew copied, so the added column is compared
        // too.
        for (int Column = 0; Column < Tree->columnCount(); ++Column)
            EXPECT_EQ(Tree->sizeHintForColumn(Column), Fresh->sizeHintForColumn(Column)) << Column;
    }
}
