#ifndef TREECLICKS_H
#define TREECLICKS_H

class QTreeWidget;
class QTreeWidgetItem;

namespace TreeClicks {

// A double click on the item as the mouse gives it: the view takes a double click only on the
// item that the first press hit.
void doubleClick(QTreeWidget *tree, QTreeWidgetItem *item);

} // namespace TreeClicks

#endif // TREECLICKS_H
