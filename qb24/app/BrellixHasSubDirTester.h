// BrellixHasSubDirTester: a QML element that tells whether the folder bound to "path" has
// sub-folders ("hasSubDir") without making the user interface wait for the disk. The check runs on
// Qt's global thread pool and stops at the first sub-folder found (hidden ones do not count, links
// to folders do); until its answer arrives a non-empty path counts as having sub-folders, and an
// answer for a path that is no longer the current one is dropped. Lives on the GUI thread; the
// pool thread touches only its own copy of the path.
#pragma once

#include <QFuture>
#include <QObject>
#include <QPair>
#include <QString>

class BrellixHasSubDirTester : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(bool hasSubDir READ hasSubDir NOTIFY hasSubDirChanged)

public:
    // The path of a check and whether it has sub-folders.
    using Result = QPair<QString, bool>;

    explicit BrellixHasSubDirTester(QObject* parent = nullptr);
    // Cancels the current check; a check already running ends on its own, unheard.
    ~BrellixHasSubDirTester() override;

    QString path() const { return m_path; }
    bool hasSubDir() const { return m_hasSubDir; }

    // The check itself (any thread): the path and whether it has a sub-folder.
    static Result check(const QString& path);

signals:
    void pathChanged(QString path);
    void hasSubDirChanged(bool hasSubDir);

public slots:
    void setPath(QString path);
    void setHasSubDir(bool hasSubDir);

private slots:
    void onSubDirCheckDone(BrellixHasSubDirTester::Result result);

private:
    QString m_path;
    bool m_hasSubDir = false;
    QFuture<Result> m_check;
};
