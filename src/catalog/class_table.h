#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <memory>

class QStandardItem;
class QStandardItemModel;

namespace lectora {

// The library's classification (table TSG_LMB): one row per class with its code, name,
// level and the code of its parent class.

struct ClassRow
{
    QString code; // LMBH
    QString name; // LMMC
    int level = 0; // LMNL
    QString parent; // PLMH
};

inline const QString kClassTreeRoot = QStringLiteral("图书馆分类法");

// "code name", the text of a tree node.
QString classNodeText(const QString &code, const QString &name);

int maxClassLevel(QSqlDatabase db);
// Classes without a parent, by code.
QList<ClassRow> topClasses(QSqlDatabase db);
// The classes whose parent is `code`, in stored order.
QList<ClassRow> childClasses(QSqlDatabase db, const QString &code);

// A new row under the class `parentCode` of level `parentLevel` (the root: "" and 0).
ClassRow newClassRow(const QString &parentCode, int parentLevel);

enum class ClassCodeCheck {
    Blank, // never stored
    Fits, // begins with the parent's code
    Borrowed, // does not: stored only after the operator agrees
};
ClassCodeCheck checkClassCode(const QString &code, const QString &parentCode);
QString borrowedCodeQuestion();

// Rows whose parent code begins with `code`: the subclasses below it at any depth.
int countSubclasses(QSqlDatabase db, const QString &code);
QString deleteClassQuestion(const QString &name);
QString deleteSubclassesQuestion(int count);
// Deletes the class `code` under `parentCode` (an empty parent: a top class); its
// subclasses stay. Returns the rows deleted; throws DbError.
int deleteClass(QSqlDatabase db, const QString &code, const QString &parentCode);
// The message when a class could not be stored.
QString storeClassFailedMessage(const QString &engineText);

// The classification as a tree whose branches are read on demand. The root stands for
// the whole classification (level 0); a class node keeps its code and level.
class ClassTree
{
public:
    explicit ClassTree(QSqlDatabase db);
    ~ClassTree();
    // One tree, one model: a copy would share the nodes the first one frees.
    ClassTree(const ClassTree &) = delete;
    ClassTree &operator=(const ClassTree &) = delete;

    QStandardItemModel *model() const { return m_model.get(); }
    QStandardItem *root() const { return m_root; }

    // Builds the tree: the root and the top classes under it (a class whose level has no
    // parent level yet goes to the top of the tree).
    void load();
    // Reads the branch of `node` when it is not expanded or has no children; true when it
    // was read again.
    bool select(QStandardItem *node, bool expanded);

    static bool isRoot(const QStandardItem *node);
    static QString codeOf(const QStandardItem *node);
    static int levelOf(const QStandardItem *node);

    QStandardItem *childWithCode(QStandardItem *parent, const QString &code) const;
    QStandardItem *addChild(QStandardItem *parent, const ClassRow &row);
    // Gives the child with `code` the text of `row` (its code may have changed).
    void updateChild(QStandardItem *parent, const QString &code, const ClassRow &row);
    void removeChild(QStandardItem *parent, const QString &code);

private:
    QSqlDatabase m_db;
    std::unique_ptr<QStandardItemModel> m_model;
    QStandardItem *m_root = nullptr; // owned by the model
};

} // namespace lectora
