#include "app/BrellixHasSubDirTester.h"

#include "statemap/base/FutureForward.h"

#include <QDir>
#include <QDirIterator>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

BrellixHasSubDirTester::BrellixHasSubDirTester(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<Result>("BrellixHasSubDirTester::Result");
}

BrellixHasSubDirTester::~BrellixHasSubDirTester()
{
    m_check.cancel();
}

BrellixHasSubDirTester::Result BrellixHasSubDirTester::check(const QString& path)
{
    if (path.isEmpty())
        return Result(path, false);
    QDirIterator entries(path, QDir::Dirs | QDir::NoDotAndDotDot);
    return Result(path, entries.hasNext());
}

void BrellixHasSubDirTester::setPath(QString path)
{
    if (path == m_path)
        return;
    m_check.cancel();
    m_path = path;
    if (!path.isEmpty()) {
        setHasSubDir(true);
        m_check =
            QtConcurrent::run(QThreadPool::globalInstance(), &BrellixHasSubDirTester::check, path);
        auto* forwarder = zulUtils::future::FutureForward<Result>::forward(
            m_check, this, "onSubDirCheckDone(BrellixHasSubDirTester::Result)");
        // A cancelled check brings no result: its forwarder then ends with the future.
        connect(forwarder, &QFutureWatcherBase::finished, forwarder, &QObject::deleteLater);
    } else {
        m_check = QFuture<Result>();
        setHasSubDir(false);
    }
    emit pathChanged(path);
}

void BrellixHasSubDirTester::setHasSubDir(bool hasSubDir)
{
    if (hasSubDir == m_hasSubDir)
        return;
    m_hasSubDir = hasSubDir;
    emit hasSubDirChanged(hasSubDir);
}

void BrellixHasSubDirTester::onSubDirCheckDone(BrellixHasSubDirTester::Result result)
{
    if (result.first != m_path)
        return;
    setHasSubDir(result.second);
}
