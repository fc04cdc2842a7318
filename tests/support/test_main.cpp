// The main() of every test program: private data folders, an offscreen QApplication, GoogleTest.
#include "test_engine.h"

#include "core/images/vips_runtime.h"
#include "kavisto/plugins/file_storage.h"

#include <QApplication>
#include <QDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// Points every per-user folder at a fresh temporary folder, removed when the program ends.
class PrivateFolders {
public:
    PrivateFolders()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kavisto-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        m_root = pattern;
        point("HOME", "home");
        point("XDG_DATA_HOME", "home/.local/share");
        point("XDG_CONFIG_HOME", "home/.config");
        point("XDG_CACHE_HOME", "home/.cache");
        point("XDG_RUNTIME_DIR", "runtime");
        point("TMPDIR", "tmp");
        std::filesystem::permissions(m_root / "runtime", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
    }
    ~PrivateFolders()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

private:
    void point(const char* variable, const char* relative)
    {
        const auto folder = m_root / relative;
        std::filesystem::create_directories(folder);
        ::setenv(variable, folder.c_str(), 1);
    }

    std::filesystem::path m_root;
};

} // namespace

int main(int argc, char** argv)
{
    PrivateFolders folders;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int status = 0;
    {
        QApplication application(argc, argv);
        QApplication::setApplicationName(QStringLiteral("kavisto"));
        // Tests open and close windows; only the host quits with its last window.
        QApplication::setQuitOnLastWindowClosed(false);
        // Test programs run side by side: their download servers take free ports and leave the
        // fixed one to the program under test.
        kv::plugins::setFileStorageServerPortForTesting(0);
        // As the program does: a start left under way on a worker when a test program ends
        // would abort it.
        kv::core::images::ensureVipsStarted();
        ::testing::InitGoogleTest(&argc, argv);
        status = RUN_ALL_TESTS();
        kv::test::destroySharedTestEngine();
    }
    return status;
}
