// A second running instance for the sweep's tests: makes one temporary folder the way the
// program does under the folder given, puts a file in it, prints the folder's path and runs
// until its input ends (or it is killed).
#include "core/utils/temporary_folders.h"

#include <QFile>

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    try {
        const QString folder =
            kv::core::makeTemporaryFolder(QFile::decodeName(argv[1]), kv::core::TemporaryFolderKind::picked);
        QFile copy(folder + QStringLiteral("/compressed_DSC_0006.jpg"));
        if (!copy.open(QIODevice::WriteOnly))
            return 1;
        std::printf("%s\n", QFile::encodeName(folder).constData());
        std::fflush(stdout);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    while (std::getchar() != EOF) {
    }
    return 0;
}
