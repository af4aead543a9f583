// The stream every user-handed file is read through: a plain file reads and seeks like any stream;
// a FIFO or a folder in its place gives no stream at once.

#include "files/RegularFileInputStream.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

TEST (RegularFileInputStream, ReadsAPlainFileAndRefusesAFifoOrAFolderAtOnce)
{
    const juce::TemporaryFile folderName;
    const auto folder = folderName.getFile();
    ASSERT_TRUE (folder.createDirectory());

    const auto plain = folder.getChildFile ("plain.txt");
    ASSERT_TRUE (plain.replaceWithText ("0123456789"));

    auto stream = RegularFileInputStream::open (plain);
    ASSERT_NE (stream, nullptr);
    EXPECT_EQ (stream->getTotalLength(), 10);
    EXPECT_EQ (stream->readString(), "0123456789");
    EXPECT_TRUE (stream->isExhausted());
    EXPECT_TRUE (stream->setPosition (4));
    char two[2] = {};
    EXPECT_EQ (stream->read (two, 2), 2);
    EXPECT_EQ (std::string (two, 2), "45");
    EXPECT_FALSE (stream->setPosition (11));
    EXPECT_EQ (stream->read (two, 2), 0);

    const auto fifo = folder.getChildFile ("fifo.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    RegularFileInputStream fromFifo (fifo);
    EXPECT_FALSE (fromFifo.openedOk());
    EXPECT_EQ (fromFifo.getStatus().getErrorMessage(), "not a plain file");
    EXPECT_EQ (RegularFileInputStream::open (folder), nullptr);

    folder.deleteRecursively();
}
