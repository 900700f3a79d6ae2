// A temporary folder for one test, removed with everything in it when the object goes.
// Created under $QB_TEST_TMP when set (the build folder's test-tmp), else the system's temp folder.
#pragma once

#include <QString>
#include <QTemporaryDir>

namespace qbtest {

class TempDir
{
public:
    TempDir();
    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    // Absolute path of `relative` inside the folder (no file is created).
    QString filePath(const QString& relative) const { return m_dir.filePath(relative); }
    // Writes `content` to `relative`, creating folders on the way; false on failure.
    bool writeFile(const QString& relative, const QByteArray& content) const;
    QByteArray readFile(const QString& relative) const;

private:
    QTemporaryDir m_dir;
};

} // namespace qbtest
