/*
 * Sends a press and a release before the double click at the item's centre, so the viewport sees a
 * first click on that item.
 */
#include "TreeClicks.h"

#include <QTreeWidget>
#include <QtTest>

namespace TreeClicks {

void doubleClick(QTreeWidget *tree, QTreeWidgetItem *item)
{
    const QPoint at = tree->visualItemRect(item).center();
    QTest::mousePress(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

} // namespace TreeClicks
