#pragma once
// Texts compared with their golden files as `cat -A` shows them, so that a
// difference in trailing blanks or tabs is plain in the failure.

#include <string>

#include <QtCore/QProcess>
#include <QtCore/QStringList>

namespace Nelo::testing {

inline std::string Visible(const std::string& path) {
    QProcess cat;
    cat.start("cat", QStringList{"-A", QString::fromStdString(path)});
    if (!cat.waitForFinished(30000)) return "(cat failed)";
    return cat.readAllStandardOutput().toStdString();
}

}  // namespace Nelo::testing
