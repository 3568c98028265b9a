/*
 * Checks how the program finds its media/ directory and demo.mp3: first the data directory worked
 * out from an executable's path, then the search through an ordered list of places, and last the
 * messages and the picture loading built on it. The DataLookup fixture makes a temporary tree and
 * moves the process into its work directory, so relative names in the tests land there. Tests put
 * files into the tree and compare the path that comes back. The working directory and the program
 * name belong to the whole process, so they are put back afterwards.
 */
#include "base/file_system.h"
#include "base/report.h"
#include "runtime/data_files.h"
#include "runtime/images.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(DataDirectory, IsShareVookDemoBesideTheProgramsDirectory)
{
    // The last two components are dropped and share/vook-demo is appended, whatever they are
    // called: /usr/games/vook-capture gives /usr/share/vook-demo. Under the root, /bin/vook-demo
    // gives /share/vook-demo with a single slash. A path that does not start with a slash gives an
    // empty string.
    const struct {
        const char* executable;
        const char* directory;
    } cases[] = {
        {"/usr/bin/vook-demo", "/usr/share/vook-demo"},
        {"/usr/games/vook-capture", "/usr/share/vook-demo"},
        {"/home/ana/.local/bin/vook-demo", "/home/ana/.local/share/vook-demo"},
        {"/opt/moved here/bin/vook-demo", "/opt/moved here/share/vook-demo"},
        {"/bin/vook-demo", "/share/vook-demo"},
        {"vook-demo", ""},
        {"bin/vook-demo", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dataDirectoryFor(c.executable), c.directory) << c.executable;
}

TEST(DataDirectory, OfTheRunningProgramComesFromItsRealPath)
{
    // On Linux this link points at the running binary. The first parent_path() below takes off the
    // file name, the second the directory holding it.
    const fs::path self = fs::canonical("/proc/self/exe");
    EXPECT_EQ(executablePath(), self.string());
    EXPECT_EQ(installedDataDirectory(), (self.parent_path().parent_path() / "share" / "vook-demo").string());
}

// A working directory, the program's directory and its installed data directory, all empty at
// first; the test runs inside the working directory.
class DataLookup : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the six X's, so this must be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/data_files_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        fs::create_directories(root / "work");
        fs::create_directories(root / "bin");
        fs::create_directories(root / "share" / "vook-demo");
        beside = (root / "bin").string();
        installed = (root / "share" / "vook-demo").string();
        // Remembered before the move, since TearDown has to return here.
        previous = fs::current_path();
        fs::current_path(root / "work");
        // No file vook-capture is ever created: the places follow from the path alone. The list
        // also depends on the working directory, so it is made after the move into work.
        places = dataPlaces(beside + "/vook-capture");
    }
    void TearDown() override
    {
        // Leave the tree before deleting it, or the process would stay in a directory that no
        // longer exists and later tests could not use relative paths.
        fs::current_path(previous);
        fs::remove_all(root);
    }
    static void touch(const fs::path& path)
    {
        // A bare name such as demo.mp3 has no parent path, so there is no directory to create.
        if (path.has_parent_path())
            fs::create_directories(path.parent_path());
        // The temporary stream closes at the end of the statement, so the file is on disk when
        // touch returns. Its single byte is no valid picture or music, which is enough for lookups
        // that go by name.
        std::ofstream(path) << "x";
    }

    fs::path root;
    fs::path previous;
    std::string beside;
    std::string installed;
    std::vector<std::string> places;
    ImageTable table;
};

TEST_F(DataLookup, ThePlacesInOrderEachOnce)
{
    // The empty string stands for the working directory, which is why hits there come back as
    // relative names such as "media".
    EXPECT_EQ(places, (std::vector<std::string>{"", beside, installed}));
    // Started in its own directory, the program looks there once, as the working directory.
    fs::current_path(beside);
    EXPECT_EQ(dataPlaces(beside + "/vook-capture"), (std::vector<std::string>{"", installed}));
    // A name that is not absolute says nothing of where the program is.
    EXPECT_EQ(dataPlaces("vook-capture"), (std::vector<std::string>{""}));
}

TEST_F(DataLookup, WorkingDirectoryFirstThenBesideTheProgramThenInstalledThenNothing)
{
    EXPECT_EQ(findMediaDirectory(places), "");
    EXPECT_EQ(findMusicFile(places), "");

    // Files are added from the last place to the first, so each step has to override the result of
    // the step before.
    touch(installed + "/media/star.png");
    touch(installed + "/demo.mp3");
    EXPECT_EQ(findMediaDirectory(places), installed + "/media");
    EXPECT_EQ(findMusicFile(places), installed + "/demo.mp3");
    // Only the listed places are searched: the installed files exist by now but are not reached.
    EXPECT_EQ(findMediaDirectory({""}), "") << "no other place known";

    // The build tree's run/: the programs beside media/ and demo.mp3.
    touch(beside + "/media/blue.png");
    touch(beside + "/demo.mp3");
    EXPECT_EQ(findMediaDirectory(places), beside + "/media");
    EXPECT_EQ(findMusicFile(places), beside + "/demo.mp3");

    // The working directory's own files win, whatever their content.
    touch("media/velmora.png");
    touch("demo.mp3");
    EXPECT_EQ(findMediaDirectory(places), "media");
    EXPECT_EQ(findMusicFile(places), "demo.mp3");
    EXPECT_EQ(findMediaDirectory({""}), "media");
}

TEST_F(DataLookup, AMediaDirectoryWithoutTheDemosPicturesDoesNotCount)
{
    // Only the installed directory holds the right files; the two places ahead of it get decoys
    // that the search must pass over.
    touch(installed + "/media/velmora.png");
    touch(installed + "/demo.mp3");
    // Like a system's /media, or a home directory's folder of photographs.
    fs::create_directories("media/usb0");
    touch("media/holiday.png");
    touch(beside + "/media/holiday.png");
    // A directory named demo.mp3 is no music file.
    fs::create_directories("demo.mp3");
    EXPECT_EQ(findMediaDirectory(places), installed + "/media");
    EXPECT_EQ(findMusicFile(places), installed + "/demo.mp3");
    // Nor does a directory named like a picture.
    fs::create_directories(root / "nowhere" / "media" / "star.png");
    // Both places fail here: the working directory's media/ has only usb0 and holiday.png, and
    // star.png under nowhere is a directory.
    EXPECT_EQ(findMediaDirectory({"", (root / "nowhere").string()}), "");
}

TEST_F(DataLookup, MessagesNameEveryPlace)
{
    // Read back from the system instead of using root / "work", as the two can differ when /tmp is
    // a symbolic link.
    const std::string work = fs::current_path().string();
    EXPECT_EQ(describePlaces(places),
              "the working directory (" + work + "), beside the program (" + beside + ") nor in " + installed);
    // The second argument replaces the default joining word "nor", and a place that is not in the
    // list is left out of the text.
    EXPECT_EQ(describePlaces({"", installed}, "or"), "the working directory (" + work + ") or in " + installed);
    EXPECT_EQ(describePlaces({""}),
              "the working directory (" + work + ") nor in the program's data directory, which is unknown");
}

TEST_F(DataLookup, LoadImagesReadsTheDirectoryFound)
{
    // Two rows of three pixels with three bytes each, matching the width, height and format set
    // below.
    const std::uint8_t rgb[2 * 3 * 3] = {};
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 3;
    image.height = 2;
    image.format = PNG_FORMAT_RGB;
    fs::create_directories(installed + "/media");
    // The zero row stride tells libpng that the rows are tightly packed, and RGB needs no colour
    // map, hence the null. The function returns 0 on failure.
    ASSERT_NE(png_image_write_to_file(&image, (installed + "/media/velmora.png").c_str(), 0, rgb, 0, nullptr), 0);

    const std::string media = findMediaDirectory(places);
    ASSERT_EQ(media, installed + "/media");
    table.loadAll(media);
    EXPECT_EQ(table[5].width, 3) << "slot 5 is velmora.png";
    // No file was written for slot 4, so it stays empty while the rest of the load goes on.
    EXPECT_EQ(table[4].pixels, nullptr);
}

TEST_F(DataLookup, NothingFoundSaysWhereItLookedAndKeepsTheWorkingDirectorysNames)
{
    // Only the last component, "tool", is expected in front of the messages.
    setProgramName("/somewhere/bin/tool");
    testing::internal::CaptureStderr();
    const DataPaths paths = locateDataFiles();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(paths.media, "media");
    EXPECT_EQ(paths.music, "demo.mp3");
    EXPECT_FALSE(paths.mediaFound);
    EXPECT_FALSE(paths.musicFound);
    // The places come from the test binary's real path, not from the name set above, so the
    // expected text is built the same way.
    const std::string where = describePlaces(dataPlaces(executablePath()));
    EXPECT_NE(where.find(fs::current_path().string()), std::string::npos) << where;
    EXPECT_NE(said.find("tool: found no media/ with the demo's pictures in " + where + "; going on without pictures\n"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("tool: found no demo.mp3 in " + where + "; going on without music\n"), std::string::npos)
        << said;

    // Found without a word.
    touch("media/star.png");
    testing::internal::CaptureStderr();
    // demo.mp3 is still missing, so a search for it would have printed a message.
    const DataPaths found = locateDataFiles(false);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the music is not looked for without withMusic";
    EXPECT_TRUE(found.mediaFound);
    EXPECT_FALSE(found.musicFound);
    // Clear the name so that messages in later tests do not start with "tool".
    setProgramName("");
}

} // namespace
