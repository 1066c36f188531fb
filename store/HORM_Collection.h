/*
 * Loads the objects of one class T from its table through a LibHORM store and keeps them in order.
 * The columns come from T's class info: those marked "DB" make the full list, those also marked
 * "DB_GetOnUse" are left out of the bulk select, and each object gets pointers to all three lists.
 * A load first counts the rows and then selects them, deleting the objects held before. New
 * objects go through addNew, which inserts their row at once and appends them. Every entry point
 * first checks the store through LibHORM::checkCaller and does nothing when it refuses.
 */
#ifndef HORM_COLLECTION_H
#define HORM_COLLECTION_H

#include "store/HORM_BaseObject.h"
#include "store/HORM_CollectionItem.h"
#include "store/HORM_CollectionSql.h"
#include "store/LibHORM.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QVariant>

// The stored objects of class T for the rows of T's table: all of them (root collection) or those
// whose foreign-key column holds one parent's key (child collection). The collection owns its
// objects; every load deletes the ones it held before.
template <class T>
class HORM_Collection
{
public:
    explicit HORM_Collection(LibHORM *store);
    HORM_Collection(LibHORM *store, const QString &foreignKeyColumn, const QString &foreignKeyValue);
    ~HORM_Collection();
    // A copy would delete the same objects twice and leave objects pointing at the other copy's
    // column lists.
    HORM_Collection(const HORM_Collection &) = delete;
    HORM_Collection &operator=(const HORM_Collection &) = delete;

    void initColumns();
    void load(const QString &rowFilter, const QString &rowOrder);
    void selectRows(const QStringList &columns, const QString &rowFilter, const QString &rowOrder);
    int count() const;
    HORM_CollectionItem<T> at(int index);
    HORM_CollectionItem<T> addNew();
    void setOrder(const QString &column);
    // Reads the rows again, as after a rollback, which leaves the objects holding what was undone.
    void reload() { load(filter, order); }

private:
    static QString table() { return QString::fromLatin1(T::staticMetaObject.className()); }
    bool usable(const char *entryPoint) const { return LibHORM::checkCaller(store.data(), entryPoint); }
    // Rows without a filter are counted in totalCount, filtered ones in filteredCount; count()
    // chooses by the stored filter, so both fields must follow the same rule.
    int &countFor(const QString &rowFilter) { return rowFilter.isEmpty() ? totalCount : filteredCount; }
    HORM_CollectionItem<T> invalidItem() { return {-1, this, nullptr}; }
    void deleteObjects();

    // Turns null when the store is deleted; checkCaller then refuses with a warning instead of
    // crashing.
    QPointer<LibHORM> store;
    int totalCount = 0;
    int currentIndex = 0;
    QList<T *> objects;
    QStringList allColumns;
    QStringList bulkColumns;
    QStringList lazyColumns;
    QString filter;
    QString order;
    int filteredCount = 0;
    bool isChild = false;
    QString fkColumn;
    QString fkValue;
};

template <class T>
HORM_Collection<T>::HORM_Collection(LibHORM *store)
    : store(store)
{
    initColumns();
    load(filter, order);
}

template <class T>
HORM_Collection<T>::HORM_Collection(LibHORM *store, const QString &foreignKeyColumn, const QString &foreignKeyValue)
    : store(store)
    , filter(foreignKeyColumn + QLatin1String(" = ") + foreignKeyValue)
    , isChild(true)
    , fkColumn(foreignKeyColumn)
    , fkValue(foreignKeyValue)
{
    initColumns();
    load(filter, order);
}

template <class T>
HORM_Collection<T>::~HORM_Collection()
{
    // The objects must go before the column lists they point to, which are members destroyed after
    // this body.
    deleteObjects();
}

template <class T>
void HORM_Collection<T>::deleteObjects()
{
    qDeleteAll(objects);
    objects.clear();
}

template <class T>
void HORM_Collection<T>::initColumns()
{
    allColumns = HORM_CollectionSql::classInfoNames(&T::staticMetaObject, "DB");
    lazyColumns = HORM_CollectionSql::classInfoNames(&T::staticMetaObject, "DB_GetOnUse");
    bulkColumns.clear();
    for (const QString &column : qAsConst(allColumns)) {
        if (!lazyColumns.contains(column))
            bulkColumns << column;
    }
}

template <class T>
void HORM_Collection<T>::load(const QString &rowFilter, const QString &rowOrder)
{
    if (!usable("HORM_Collection::load"))
        return;
    deleteObjects();
    // A zero count ends the load without a select; the old objects are already deleted.
    int &rows = countFor(rowFilter);
    const QString error =
        HORM_CollectionSql::readCount(*store->database(), HORM_CollectionSql::countSql(table(), rowFilter), rows);
    if (!error.isEmpty())
        store->noteReadFailure(error);
    if (rows == 0)
        return;
    selectRows(bulkColumns, rowFilter, rowOrder);
}

template <class T>
void HORM_Collection<T>::selectRows(const QStringList &columns, const QString &rowFilter, const QString &rowOrder)
{
    if (!usable("HORM_Collection::selectRows"))
        return;
    QVector<QSqlRecord> rows;
    QStringList present = columns;
    // Columns the store found absent from an older table are left out, or the select would fail on
    // them.
    for (const QString &missing : store->missingColumns(table()))
        present.removeAll(missing);
    const QString sql = HORM_CollectionSql::selectSql(present, table(), rowFilter, rowOrder);
    const QString error = HORM_CollectionSql::readRows(*store->database(), sql, rows);
    // On a read error no objects are made, while the count read before stays.
    if (!error.isEmpty()) {
        store->noteReadFailure(error);
        return;
    }
    for (const QSqlRecord &row : qAsConst(rows)) {
        // Made without a Qt parent: the list owns them and deleteObjects frees them.
        T *object = new T(store.data(), nullptr);
        object->assignColumns(row);
        object->attachCollection(&allColumns, &bulkColumns, &lazyColumns);
        objects.append(object);
    }
}

template <class T>
int HORM_Collection<T>::count() const
{
    if (!usable("HORM_Collection::count"))
        return 0;
    return filter.isEmpty() ? totalCount : filteredCount;
}

template <class T>
HORM_CollectionItem<T> HORM_Collection<T>::at(int index)
{
    // Checked against both the count and the objects actually held, which can differ when the
    // select failed after the count.
    if (!usable("HORM_Collection::at") || index < 0 || index >= count() || index >= objects.size())
        return invalidItem();
    currentIndex = index;
    return {index, this, objects.at(index)};
}

template <class T>
HORM_CollectionItem<T> HORM_Collection<T>::addNew()
{
    if (!usable("HORM_Collection::addNew"))
        return invalidItem();
    T *object = new T(store.data(), nullptr);
    // A child's new object gets the parent's key before its row is inserted, so the row belongs to
    // that parent.
    if (isChild)
        object->setProperty(fkColumn.toLatin1(), fkValue);
    // A failed insert leaves the object without a row (ID 0); it is still held, as callers expect.
    object->insertRow();
    object->loadReferences();
    object->attachCollection(&allColumns, &bulkColumns, &lazyColumns);
    // The new object's index is the old count: with 3 rows it gets index 3, the count becomes 4
    // and at(3) passes its bounds check.
    currentIndex = count();
    countFor(filter) += 1;
    objects.append(object);
    return at(currentIndex);
}

template <class T>
void HORM_Collection<T>::setOrder(const QString &column)
{
    if (!usable("HORM_Collection::setOrder"))
        return;
    // Reloads at once, so the objects held before are deleted.
    order = column;
    load(filter, order);
}

#endif // HORM_COLLECTION_H
