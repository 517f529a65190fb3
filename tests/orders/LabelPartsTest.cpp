// The label pipeline's rules on their own: sizes, Ghostscript's arguments,
// file names, the choice of the SOAP service, the label address, the form
// values and the PDF test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>

#include "GhostscriptPrint.h"
#include "LabelDownload.h"
#include "Md5.h"
#include "WorkFolder.h"
#include "platform/PrivateFolder.h"

namespace {

// The product is rounded to the nearest point, not cut: 4.01 inches is 288.72 points and gives
// "289". Zero, negative and oversized lengths pass through without a range check, so -1 gives
// "-72".
TEST(LabelSize, PointsAreInchesTimesSeventyTwoWithoutDecimals) {
  const struct {
    float inches;
    const char* points;
  } cases[] = {{4, "288"}, {6, "432"}, {8, "576"}, {0, "0"}, {100, "7200"}, {4.01f, "289"}, {-1, "-72"}};
  for (const auto& c : cases) EXPECT_EQ(LabelPoints(c.inches), c.points) << c.inches;
}

TEST(LabelSize, OnlyEightInchesWithinAHundredThousandthIsTheEightInchForm) {
  EXPECT_TRUE(IsEightInchLabel(8));
  EXPECT_TRUE(IsEightInchLabel(8.000001f));
  EXPECT_FALSE(IsEightInchLabel(7.9999f));
  EXPECT_FALSE(IsEightInchLabel(6));
  EXPECT_FALSE(IsEightInchLabel(0));
}

TEST(GhostscriptArguments, EightInchFormHasNoPageOffsetOthersMoveThePageDown) {
  // No stop on errors Ghostscript repairs; after the file, no page is an error.
  const std::vector<std::string> common = {"-dSAFER",          "-dFIXEDMEDIA", "-dDEVICEWIDTHPOINTS=288",
                                           "-dDEVICEHEIGHTPOINTS=576", "-dNoCancel", "-dNOPAUSE",
                                           "-dBATCH",          "-q",           "-sDEVICE=pdfwrite",
                                           "-sOutputFile=/t/out.pdf"};
  // PageCount is the number of pages put out so far. When it is 0, the undefined name NoLabelPage
  // is executed and raises a PostScript error, so a file that yields no page ends as a failure
  // instead of an empty success. It must follow the input file, as before it the count would
  // always be 0.
  const std::vector<std::string> pageCheck = {"-c", "currentpagedevice /PageCount get 0 eq { NoLabelPage } if"};
  std::vector<std::string> formA = common;
  formA.push_back("/t/it's a label.TMP");
  formA.insert(formA.end(), pageCheck.begin(), pageCheck.end());
  // The path is one list element with its blank and apostrophe unchanged: the arguments carry no
  // shell quoting.
  EXPECT_EQ(GhostscriptArguments("288", "576", true, "/t/it's a label.TMP", "/t/out.pdf"), formA);

  // The PDF page's y axis points up: down is a negative offset there (the
  // rendered rows are checked by the label worker's tests).
  std::vector<std::string> formB = common;
  // Index 3 is the height in the common list, so an argument inserted before it would shift this
  // replacement onto the wrong option.
  formB[3] = "-dDEVICEHEIGHTPOINTS=432";
  // The offset has to be set before the file is read, or it would come too late for the label's
  // page. "-f" ends the PostScript begun by "-c", so that the next argument is taken as a file
  // again.
  formB.insert(formB.end(), {"-c", "<</PageOffset [0 -6]>> setpagedevice", "-f", "/t/in.TMP"});
  formB.insert(formB.end(), pageCheck.begin(), pageCheck.end());
  EXPECT_EQ(GhostscriptArguments("288", "432", false, "/t/in.TMP", "/t/out.pdf"), formB);
  for (const auto& arg : formB) EXPECT_EQ(arg.find("STOPONERROR"), std::string::npos) << arg;
}

TEST(GhostscriptArguments, PathsStayFilesNeverOptionsOrPageFormats) {
  const auto args = GhostscriptArguments("1", "2", true, "-dNOSAFER", "/t/100%d.pdf");
  // The file, then the page check.
  ASSERT_GE(args.size(), 3u);
  // Ghostscript reads an argument with a leading dash as an option, so the relative name gets "./"
  // in front. Counting from the end, the file is third, before "-c" and the check's code.
  EXPECT_EQ(args[args.size() - 3], "./-dNOSAFER");
  // In an output name Ghostscript replaces "%d" by the page number; the doubled percent sign
  // stands for a plain one, so the file is really called 100%d.pdf.
  EXPECT_NE(std::find(args.begin(), args.end(), "-sOutputFile=/t/100%%d.pdf"), args.end());
  EXPECT_EQ(std::find(args.begin(), args.end(), "-dNOSAFER"), args.end());
}

TEST(GhostscriptProgram, ABareNameIsLookedUpOnThePathOthersBesideTheProgram) {
  EXPECT_EQ(GhostscriptProgram(".\\", "gs"), "gs");
  EXPECT_EQ(GhostscriptProgram(".\\", "/usr/bin/gs"), "/usr/bin/gs");
  // Only a relative name with a folder part is joined to the program's folder, and the backslashes
  // of both parts become slashes. An absolute path is kept as it is.
  EXPECT_EQ(GhostscriptProgram(".\\", "gs\\bin\\gswin32c.exe"), "./gs/bin/gswin32c.exe");
}

TEST(LabelFileName, GuidFieldsArePaddedWithBlanks) {
  const std::uint8_t tail[8] = {0x1, 0x23, 0xAB, 0xFF, 0x0, 0x10, 0x9, 0xC4};
  // The widths are 8, 4, 4 and eight times 2, in upper-case hex: 0x12 becomes "  12" and the tail
  // byte 0x1 becomes " 1". That makes 32 characters, and with ".TMP" the 36 checked below.
  EXPECT_EQ(FormatGuidFileName(0xABCD, 0x12, 0xBEEF, tail), "    ABCD  12BEEF 123ABFF 010 9C4.TMP");
  const CString fresh = NewLabelFileName();
  EXPECT_EQ(fresh.size(), 36u);
  EXPECT_NE(fresh, NewLabelFileName());
}

TEST(OrderIds, TrailingAtGoesAsAWholeAndOnlyASingleIdAsksTheService) {
  const struct {
    const char* ids;
    const char* trimmed;
    bool soap;  // with optimisation on
  } cases[] = {
      {"A1", "A1", true},          {"A1@", "A1", true},      {"A1@@@", "A1", true},  {"A1@B2", "A1@B2", false},
      {"A1@B2@", "A1@B2", false},  {"@A1", "@A1", false},    {"@", "", true},        {"", "", true},
      {"@@@@", "", true},          {"A@@B@", "A@@B", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TrimTrailingAt(c.ids), c.trimmed) << c.ids;
    // The choice is made on the trimmed ids: "A1@" is a single id only once its last "@" is gone.
    // Any "@" still left, even a leading one as in "@A1", rules the service out, while an empty
    // text does not.
    EXPECT_EQ(UseOrderFileService(TRUE, TrimTrailingAt(c.ids)), c.soap) << c.ids;
    EXPECT_FALSE(UseOrderFileService(FALSE, TrimTrailingAt(c.ids))) << c.ids;
  }
}

TEST(LabelService, AddressIsCutBeforeItsFirstQuestionMarkOrUsedWhole) {
  EXPECT_EQ(LabelServiceUrl("http://h/label.php?x=1?y"), "http://h/label.php");
  EXPECT_EQ(LabelServiceUrl("http://h/label/pdf"), "http://h/label/pdf");
  EXPECT_EQ(LabelServiceUrl(""), "");
}

TEST(LabelService, DigestIsMd5OfTheUntrimmedIdsAndTheKey) {
  EXPECT_EQ(LabelKey().size(), 15u);
  // The digest covers the ids as given, with the trailing "@". Trimming them first would give
  // another digest than the one expected here.
  EXPECT_EQ(LabelDigest("A1@"), CMd5(std::string("A1@") + LabelKey()).ToString());
  EXPECT_EQ(LabelDigest("A1@").size(), 32u);
}

TEST(FormValues, OnlyTheFourFieldBreakingCharactersAreEncoded) {
  EXPECT_EQ(EncodeFormValue("SF123@SF456"), "SF123@SF456");
  // Left as it is, "&" would begin a second order_id field and "+" would be read as a blank. The
  // percent sign is encoded as well, so that "%d" is not taken for an escape.
  EXPECT_EQ(EncodeFormValue("a&order_id=b+c%d"), "a%26order_id%3Db%2Bc%25d");
  const CString gbk = "\xC3\xE6\xB5\xA5 <x>/?#";  // 936 bytes and other punctuation stay
  EXPECT_EQ(EncodeFormValue(gbk), gbk);
}

TEST(PdfTest, OnlyAFileBeginningWithThePdfHeaderIsALabel) {
  testing_support::WorkFolder folder;
  const struct {
    const char* bytes;
    bool pdf;
  } cases[] = {{"%PDF-1.4\n...", true}, {"%PDF-", true}, {"%PDF", false}, {"<html>%PDF-1.4", false}, {"", false}};
  // The header must be complete and at the very start: four bytes of it are too few, and an HTML
  // page that mentions it later is no label. A missing file is answered with false, like an empty
  // one.
  for (const auto& c : cases) {
    testing_support::WriteFileBytes(folder.path() / "f", c.bytes);
    EXPECT_EQ(IsPdfFile((folder.path() / "f").string()), c.pdf) << c.bytes;
  }
  EXPECT_FALSE(IsPdfFile((folder.path() / "missing").string()));
}

TEST(LabelFolder, IsPrivateAndNeverALinkOrAnotherUsersFolder) {
  testing_support::WorkFolder folder;
  const std::string mine = (folder.path() / "labels").string();
  ASSERT_TRUE(platform::EnsurePrivateFolder(mine));
  EXPECT_EQ(std::filesystem::status(mine).permissions() & std::filesystem::perms::all, std::filesystem::perms::owner_all);

  // Looser rights on our own folder are narrowed.
  std::filesystem::permissions(mine, std::filesystem::perms::all);
  ASSERT_TRUE(platform::EnsurePrivateFolder(mine));
  EXPECT_EQ(std::filesystem::status(mine).permissions() & std::filesystem::perms::all, std::filesystem::perms::owner_all);

  // A link planted where the folder should be is refused, not followed.
  const auto target = folder.path() / "elsewhere";
  std::filesystem::create_directory(target);
  std::filesystem::create_directory_symlink(target, folder.path() / "planted");
  EXPECT_FALSE(platform::EnsurePrivateFolder((folder.path() / "planted").string()));
  // With a trailing slash the system resolves the link and reports the folder behind it, so a
  // check of the path as written would miss the link. Both spellings have to be refused.
  EXPECT_FALSE(platform::EnsurePrivateFolder((folder.path() / "planted/").string()));

  // A plain file in its place.
  testing_support::WriteFileBytes(folder.path() / "file", "x");
  EXPECT_FALSE(platform::EnsurePrivateFolder((folder.path() / "file").string()));

  // Only root may give a folder away, so under an ordinary account this part is skipped and the
  // test passes without it.
  if (::geteuid() == 0) {
    // Another user's folder (root can make one).
    const auto theirs = folder.path() / "theirs";
    std::filesystem::create_directory(theirs);
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(platform::EnsurePrivateFolder(theirs.string()));
  }
}

TEST(LabelFolder, ARefusalSaysWhy) {
  testing_support::WorkFolder folder;
  std::filesystem::create_directory(folder.path() / "elsewhere");
  std::filesystem::create_directory_symlink(folder.path() / "elsewhere", folder.path() / "planted");
  testing_support::WriteFileBytes(folder.path() / "file", "x");
  std::filesystem::create_directory(folder.path() / "open");
  // The rights are set explicitly because the umask narrows those of a newly created folder, and
  // the expected text names mode 0777.
  std::filesystem::permissions(folder.path() / "open", std::filesystem::perms::all);
  const struct {
    std::string path;
    std::string refusal;
  } cases[] = {
      {(folder.path() / "planted").string(), "is a symbolic link"},
      {(folder.path() / "planted/").string(), "is a symbolic link"},
      {(folder.path() / "file").string(), "is not a folder"},
      {(folder.path() / "missing/labels").string(), "cannot be made: No such file or directory"},
      // Open rights that EnsurePrivateFolder could not narrow.
      {(folder.path() / "open").string(), "cannot be made private (mode 0777)"},
  };
  // The paths are not passed through EnsurePrivateFolder first, which would narrow "open" and
  // leave nothing to refuse.
  for (const auto& c : cases) EXPECT_EQ(platform::PrivateFolderRefusal(c.path), c.refusal) << c.path;

  const std::string mine = (folder.path() / "labels").string();
  ASSERT_TRUE(platform::EnsurePrivateFolder(mine));
  // An empty text means that there is nothing to refuse.
  EXPECT_EQ(platform::PrivateFolderRefusal(mine), "");
  if (::geteuid() == 0) {
    const auto theirs = folder.path() / "theirs";
    std::filesystem::create_directory(theirs);
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(platform::EnsurePrivateFolder(theirs.string()));
    EXPECT_EQ(platform::PrivateFolderRefusal(theirs.string()), "belongs to user 65534");
  }
}

}  // namespace
