// Names on the way from the user's folders through the project folder to an export: files of
// one name, names at the length limit, names that are not UTF-8, copies that fail.
#include "photo_selection_bloc_fixture.h"

#include "core/bloc/bloc_provider.h"
#include "features/photo_selection/domain/services/app_functions.h"
#include "features/photo_selection/presentation/import/import_actions.h"
#include "file_dialog_player.h"

#include <QDirIterator>
#include <QFile>
#include <QMap>

#include <cstdio>

namespace kv::test {
namespace {

using ps::AppFunctions;

// Follows file names from a user's folder through import into the project and out to an export
// folder, checking that each name still leads to its own bytes. A project is opened before
// anything is imported; storedRaw then reads the tree back from the store, and exportAllPicked
// opens the project with that tree and matching client picks and exports it. filesBelow turns the
// result into a map that is compared whole, so a missing, extra or swapped file fails the test.
// Copies that fail are checked through the stored tree and the toast messages.
class FileNamesTest : public PhotoSelectionBlocTest {
protected:
    static QString exportFolder() { return QDir::home().filePath(QStringLiteral("exports/") + uniqueId(QStringLiteral("n"))); }

    // Every file below the folder with its bytes, by relative path.
    static QMap<QString, QByteArray> filesBelow(const QString& folder)
    {
        QMap<QString, QByteArray> files;
        // Hidden files are included, so a leftover whose name starts with a dot would also show up
        // in the comparison.
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // Keys are relative, such as "Shoot/x.jpg", and the map sorts them, so the order in
            // which the directory is walked does not matter.
            files.insert(QDir(folder).relativeFilePath(path), readFile(path));
        }
        return files;
    }

    LocalObjectList storedRaw(const QString& projectId) const
    {
        // Read from the store rather than from the bloc's state, so the tests see what was really
        // recorded, local paths included.
        LocalObjectList nodes;
        for (const Value& node : storedTree(projectId, QStringLiteral("rawFiles")))
            nodes.append(ps::LocalObjectModel::fromMap(node.toMap()).toEntity());
        return nodes;
    }

    // The client's picks as the web page writes them: every node of the tree, status "C".
    static RemoteObjectList pickedTwins(const LocalObjectList& nodes)
    {
        RemoteObjectList twins;
        for (const LocalObjectEntity& node : nodes) {
            // Twins keep the id and name of their node, and folders are followed recursively. A
            // folder without a child list gets an empty one.
            twins.append(node.isFolder()
                    ? remoteFolder(node.id(), node.name(), pickedTwins(node.children().value_or(LocalObjectList())),
                          QStringLiteral("C"))
                    : remoteFile(node.id(), node.name(), QStringLiteral("u"), QStringLiteral("C")));
        }
        return twins;
    }

    // Opens the project with the client's picks on every stored node, exports, and answers the
    // export folder.
    QString exportAllPicked(const QString& projectId, const LocalObjectList& raw)
    {
        // Both trees come from the same list, so every raw node has its pick under the same id.
        open(projectId, raw, pickedTwins(raw));
        const QString destination = exportFolder();
        send(ps::SetExportPath{destination});
        bloc->add(ps::ExportPickedFiles{});
        // The wait ends at the first result it sees, so no earlier result may be left in the state
        // when the export is sent.
        EXPECT_TRUE(waitFor([&] { return lastData() && lastData()->exportSuccess.has_value(); }));
        EXPECT_EQ(lastData()->exportSuccess, true);
        return destination;
    }

    void import(const QStringList& paths)
    {
        LocalObjectList nodes;
        // Nodes are built one after another and added in a single event, in the order of the
        // paths.
        for (const QString& path : paths)
            nodes.append(await(AppFunctions::buildLocalObject(path)));
        run(ps::AddObjectsToRaw{nodes});
    }

    // A name of exactly 255 bytes ending in ".jpg".
    static QString longestName(QChar filler) { return QString(251, filler) + QStringLiteral(".jpg"); }
};

// Each case brings same-named photos in by another route, and the bytes tell them apart after the
// export.
TEST_F(FileNamesTest, PicksOfOneNameEndAsExportedFilesWithTheirOwnBytes)
{
    const struct {
        const char* name;
        // Brings two photos of one name into the project; answers its stored raw tree.
        std::function<LocalObjectList(const QString& projectId)> bringIn;
        QMap<QString, QByteArray> exported;
    } cases[] = {
        {"two imports of x.jpg into one folder",
            [this](const QString& projectId) {
                // The sources lie in two different folders, as one folder cannot hold two files
                // named x.jpg. They meet only inside the project, where the second becomes "x
                // (2).jpg".
                open(projectId);
                import({userFile(userFolder(QStringLiteral("body1-") + projectId), QStringLiteral("x.jpg"), "one")});
                import({userFile(userFolder(QStringLiteral("body2-") + projectId), QStringLiteral("x.jpg"), "two")});
                return storedRaw(projectId);
            },
            {{QStringLiteral("x.jpg"), "one"}, {QStringLiteral("x (2).jpg"), "two"}}},
        {"a folder imported again after its file changed",
            [this](const QString& projectId) {
                open(projectId);
                const QString folder = userFolder(projectId + QStringLiteral("/Shoot"));
                userFile(folder, QStringLiteral("x.jpg"), "before");
                import({folder});
                // Overwrites the same source file between the imports. The project's first copy
                // must keep "before", and the edited file joins it in the one Shoot folder under a
                // numbered name.
                userFile(folder, QStringLiteral("x.jpg"), "edited");
                import({folder});
                return storedRaw(projectId);
            },
            {{QStringLiteral("Shoot/x.jpg"), "before"}, {QStringLiteral("Shoot/x (2).jpg"), "edited"}}},
        {"an older project whose nodes share a name",
            [](const QString& projectId) {
                // All three nodes are named x.jpg although their files on disk are already
                // numbered, so the export has to number the names itself. The project is not
                // opened here; exportAllPicked does that.
                return LocalObjectList{
                    rawFile(QStringLiteral("a"), QStringLiteral("x.jpg"), projectFile(projectId, "x.jpg", "one")),
                    rawFile(QStringLiteral("b"), QStringLiteral("x.jpg"), projectFile(projectId, "x (2).jpg", "two")),
                    rawFile(QStringLiteral("c"), QStringLiteral("x.jpg"), projectFile(projectId, "x (3).jpg", "three")),
                };
            },
            {{QStringLiteral("x.jpg"), "one"}, {QStringLiteral("x (2).jpg"), "two"},
                {QStringLiteral("x (3).jpg"), "three"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new project for each case keeps the names of one case from counting as taken in the
        // next.
        const QString projectId = uniqueId();
        const LocalObjectList raw = c.bringIn(projectId);
        EXPECT_EQ(filesBelow(exportAllPicked(projectId, raw)), c.exported);
    }
}

TEST_F(FileNamesTest, AnExportStillReplacesWhatAnEarlierExportLeft)
{
    const QString projectId = uniqueId();
    const LocalObjectList raw{
        rawFile(QStringLiteral("a"), QStringLiteral("x.jpg"), projectFile(projectId, "x.jpg", "one")),
        rawFile(QStringLiteral("b"), QStringLiteral("x.jpg"), projectFile(projectId, "x (2).jpg", "two")),
    };
    const QString destination = exportAllPicked(projectId, raw);
    // Both exported files get other bytes, so finding the original ones afterwards proves that
    // they were written again.
    writeAt(destination + QStringLiteral("/x.jpg"), "stale");
    writeAt(destination + QStringLiteral("/x (2).jpg"), "stale");
    // Clears the first export's result; otherwise the wait below would be met before the second
    // export had run.
    send(ps::ExportAgain{});
    bloc->add(ps::ExportPickedFiles{});
    ASSERT_TRUE(waitFor([&] { return lastData() && lastData()->exportSuccess.has_value(); }));
    // The whole map is compared, so this also shows that no "x (3).jpg" appeared: files already in
    // the destination are replaced and do not push the numbering on.
    EXPECT_EQ(filesBelow(destination),
        (QMap<QString, QByteArray>{{QStringLiteral("x.jpg"), "one"}, {QStringLiteral("x (2).jpg"), "two"}}));
}

TEST_F(FileNamesTest, NamesOfTheLongestLengthAreImportedAndExported)
{
    const QString projectId = uniqueId();
    open(projectId);
    const QString name = longestName(QLatin1Char('a'));
    // The limit counts encoded bytes, not characters. 251 letters and the four of ".jpg" make 255
    // only because "a" takes one byte.
    ASSERT_EQ(QFile::encodeName(name).size(), 255);
    import({userFile(userFolder(QStringLiteral("long1-") + projectId), name, "first")});
    import({userFile(userFolder(QStringLiteral("long2-") + projectId), name, "second")});

    const LocalObjectList raw = storedRaw(projectId);
    // Stops the test here if a node is missing, since the lines below index both.
    ASSERT_EQ(raw.size(), 2);
    EXPECT_EQ(raw[0].name(), name);
    // The numbered name gives up letters to stay within the limit.
    const QString numbered = QString(247, QLatin1Char('a')) + QStringLiteral(" (2).jpg");
    // 247 letters, four characters for " (2)" and four for ".jpg" make 255 again, so four letters
    // gave way and the extension stayed whole.
    EXPECT_EQ(raw[1].name(), numbered);
    EXPECT_EQ(readFile(raw[0].localFilePath()), QByteArray("first"));
    EXPECT_EQ(readFile(raw[1].localFilePath()), QByteArray("second"));
    EXPECT_TRUE(toasts.messages().filter(QStringLiteral("could not")).isEmpty());

    // The stored names already differ, so the export keeps both as they are and shortens nothing
    // further.
    EXPECT_EQ(filesBelow(exportAllPicked(projectId, raw)),
        (QMap<QString, QByteArray>{{name, "first"}, {numbered, "second"}}));
}

TEST_F(FileNamesTest, AFileWhoseCopyFailsIsNotRecordedAndTheImportSaysSo)
{
    const QString projectId = uniqueId();
    open(projectId);
    const QString folder = userFolder(QStringLiteral("failing-") + projectId);
    const QString kept = userFile(folder, QStringLiteral("kept.jpg"));
    const QString gone = userFile(folder, QStringLiteral("gone.jpg"));
    // Both nodes are built while their files exist. Removing one only afterwards makes the copy
    // fail, not the building of the node.
    const LocalObjectList nodes{
        await(AppFunctions::buildLocalObject(kept)), await(AppFunctions::buildLocalObject(gone))};
    QFile::remove(gone);

    run(ps::AddObjectsToRaw{nodes});

    const LocalObjectList raw = storedRaw(projectId);
    ASSERT_EQ(raw.size(), 1);
    EXPECT_EQ(raw[0].name(), QStringLiteral("kept.jpg"));
    // The state on screen and the stored tree must agree, so the failed file may not linger in
    // either.
    EXPECT_EQ(idsOf(childrenOf(lastData()->rawData)), idsOf(raw));
    EXPECT_TRUE(toasts.messages().contains(
        QStringLiteral("1 item(s) could not be read or copied and were not imported: gone.jpg.")));
}

// At most three names are given. Three failures are all named with no tail; five give three names
// "and 2 more".
TEST_F(FileNamesTest, TheImportNamesTheFirstFewFilesItLeftOutAndCountsTheRest)
{
    const struct {
        int failing;
        const char* named;
    } cases[] = {
        {3, "f0.jpg, f1.jpg, f2.jpg"},
        {5, "f0.jpg, f1.jpg, f2.jpg and 2 more"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failing);
        const QString projectId = uniqueId();
        open(projectId);
        const QString folder = userFolder(QStringLiteral("few-") + projectId);
        // One file that can be copied goes along, so the import is a partial failure, and the
        // count at the end shows that it still arrived.
        LocalObjectList nodes{await(AppFunctions::buildLocalObject(userFile(folder, QStringLiteral("kept.jpg"))))};
        for (int i = 0; i < c.failing; ++i) {
            const QString path = userFile(folder, QStringLiteral("f%1.jpg").arg(i));
            nodes.append(await(AppFunctions::buildLocalObject(path)));
            // Removed only after its node was built, so that the failure happens while copying.
            QFile::remove(path);
        }
        // Each case gets an empty overlay, which allows an exact comparison with a list of one
        // message.
        core::ToastOverlay shown(&toastHost);
        core::ToastOverlay::setCurrent(&shown);
        run(ps::AddObjectsToRaw{nodes});
        // Put back before the local overlay goes out of scope at the end of the pass, so the
        // current one never points to a destroyed object.
        core::ToastOverlay::setCurrent(&toasts);

        EXPECT_EQ(shown.messages(),
            QStringList{QStringLiteral("%1 item(s) could not be read or copied and were not imported: %2.")
                            .arg(c.failing)
                            .arg(QLatin1String(c.named))});
        EXPECT_EQ(storedRaw(projectId).size(), 1);
    }
}

// Names in bytes that are not UTF-8, as another system's archive may hold them.
class NamesNotInUtf8Test : public FileNamesTest {
protected:
    // A folder holding good.jpg and a picture named "caf\xe9.jpg" (Latin-1).
    static QString folderWithBadName(const QString& projectId)
    {
        const QString folder = userFolder(QStringLiteral("latin-") + projectId);
        userFile(folder, QStringLiteral("good.jpg"), "good");
        // The path is put together as bytes and opened with fopen, because a QString cannot carry
        // the lone byte e9 through to the file system.
        const QByteArray bad = QFile::encodeName(folder) + "/caf\xe9.jpg";
        FILE* file = std::fopen(bad.constData(), "w");
        EXPECT_NE(file, nullptr);
        // The expectation above does not stop the test, so a null file is kept away from fclose.
        if (file)
            std::fclose(file);
        return folder;
    }
};

// Both ways of importing must keep good.jpg, leave out the unreadable name and report it, rather
// than drop it silently.
TEST_F(NamesNotInUtf8Test, AreLeftOutAndCountedByTheFolderPickerAndTheDrop)
{
    // The name as far as it can be read.
    const QString kShownBadName = QStringLiteral("caf") + QChar::ReplacementCharacter + QStringLiteral(".jpg");
    const struct {
        const char* name;
        std::function<void(QWidget* panel, const QString& folder)> importVia;
        // One entry for each time a file is left out. The drop lists the name twice, once found
        // inside the folder and once dropped by itself, and the message then counts 2.
        QStringList leftOut;
    } cases[] = {
        {"folder picker",
            [](QWidget* panel, const QString& folder) {
                // Set before importFolders is called, as that call brings up the picker this
                // handler answers.
                whenFileDialogShows([folder](QFileDialog* picker) { chooseFolder(picker, folder); });
                await(ps::import_actions::importFolders(panel));
            },
            {kShownBadName}},
        {"drop of the folder and of the file itself",
            [](QWidget* panel, const QString& folder) {
                // The drop target hands a name it could not decode over with replacement characters.
                await(ps::import_actions::importDroppedItems(
                    panel, {folder, folder + QStringLiteral("/caf") + QChar::ReplacementCharacter + QStringLiteral(".jpg")}));
            },
            {kShownBadName, kShownBadName}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString projectId = uniqueId();
        open(projectId);
        QWidget panel;
        (new core::ProviderScope(&panel))->provideValue(bloc);
        panel.show();
        const QString folder = folderWithBadName(projectId);

        c.importVia(&panel, folder);
        // The one top-level node is the folder itself. Waiting for loading to end as well keeps
        // the store from being read halfway through the import.
        ASSERT_TRUE(waitFor([&] { return childrenOf(lastData()->rawData).size() == 1 && !lastData()->isLoading; }));

        const LocalObjectList raw = storedRaw(projectId);
        ASSERT_EQ(raw.size(), 1);
        // Only the readable picture is recorded inside the folder; the other leaves no node
        // behind.
        EXPECT_EQ(idsOf(childrenOf(raw[0])).size(), 1);
        EXPECT_EQ(childrenOf(raw[0])[0].name(), QStringLiteral("good.jpg"));
        // The overlay is shared by both cases and may still hold the earlier message, so the text
        // is looked for among the messages instead of compared with the whole list.
        EXPECT_TRUE(toasts.messages().contains(
            QStringLiteral("%1 item(s) could not be read or copied and were not imported: %2.")
                .arg(c.leftOut.size())
                .arg(c.leftOut.join(QStringLiteral(", ")))))
            << toasts.messages().join(QLatin1Char('\n')).toStdString();
    }
}

} // namespace
} // namespace kv::test
