// Certificates written for real and read back with poppler's tools.
#include "certificate/certificate.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "command_output.h"

namespace fs = std::filesystem;

namespace {

// A number attribute of a line of pdftotext's -bbox output: name="12.5".
double attribute(const std::string& line, const std::string& name) {
  // The leading blank and the =\" make the whole attribute name match, not the tail of a longer
  // one.
  const std::string key = " " + name + "=\"";
  const auto at = line.find(key);
  if (at == std::string::npos) {
    ADD_FAILURE() << "no " << name << " in " << line;
    // ADD_FAILURE does not leave the function, so some value must be returned; the test is already
    // marked as failed by then.
    return 0;
  }
  // stod stops at the closing quote: from 12.5\" it reads 12.5.
  return std::stod(line.substr(at + key.size()));
}

// Only the name varies. The other values are the ones the first test looks for in the PDF's text,
// so a change here must be made there too. The date shown on the page is separate from the
// 2026-12-15 that the tests pass for the file name.
CertificateFields fields_for(const std::string& name) {
  return {name,
          "15 December 2026",
          "27 out of 30",
          "90.0%",
          "3f2b8c1e-5d4a-4e6f-9a7b-0c1d2e3f4a5b",
          CertificateFields::kStandardTitle,
          ""};
}

// Certificates go into a folder nested inside another one, so a file that escaped one level up
// would still land where a test can see it.
class Certificate : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() /
             ("quiz-certificates-" + std::to_string(getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids are reused, so a folder left by a run that was killed could otherwise add its
    // files to the counts.
    fs::remove_all(folder);
    fs::create_directories(folder / "inside");
    dir = (folder / "inside").string();
  }
  void TearDown() override { fs::remove_all(folder); }

  // Sorted because a directory_iterator gives its entries in no particular order.
  std::vector<std::string> files() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  // The outer folder, for what must stay apart from the certificates, such as the strace log;
  // `dir` is the folder inside it that the certificates are written to.
  fs::path folder;
  std::string dir;
};

}  // namespace

TEST_F(Certificate, SaysWhatItMustInAnyScriptAndStaysOnThePage) {
  const struct {
    const char* what;
    std::string name;
    std::string file;
  } cases[] = {
      {"ASCII", "Ada Lovelace", "2026-12-15-Ada-Lovelace.pdf"},
      {"U+2019", "Seán O\u2019Brien", "2026-12-15-Seán-O-Brien.pdf"},
      {"accented Latin", "Zoë Brontë-Åström", "2026-12-15-Zoë-Brontë-Åström.pdf"},
      {"Arabic, right to left", "\u0645\u062d\u0645\u062f \u0639\u0644\u064a",
       "2026-12-15-\u0645\u062d\u0645\u062f-\u0639\u0644\u064a.pdf"},
      {"Hebrew, right to left", "\u05d3\u05d5\u05d3 \u05db\u05d4\u05df",
       "2026-12-15-\u05d3\u05d5\u05d3-\u05db\u05d4\u05df.pdf"},
      {"Chinese", "\u5f20\u4f1f", "2026-12-15-\u5f20\u4f1f.pdf"},
      {"200 characters", std::string(40, 'W') + " " + std::string(159, 'M'), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = write_certificate(dir, "2026-12-15", fields_for(c.name));
    // An empty `file` skips this check. The 200-character name uses that: it is there for the
    // page's edges, with 159 wide letters in a row that offer no blank to break at.
    if (!c.file.empty()) {
      EXPECT_EQ(fs::path(path).filename().string(), c.file);
    }
    EXPECT_EQ(fs::path(path).parent_path(), fs::path(dir));

    const std::string info = command_output("pdfinfo '" + path + "'");
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Page size:       841.89 x 595.28 pts (A4)"), std::string::npos) << info;
    // Every font embedded: pdffonts's "emb" column says yes on every line.
    const std::string fonts = command_output("pdffonts '" + path + "' | tail -n +3");
    // Without this an empty list of fonts would pass, since the loop would have no line to check.
    // The tail above drops the two header lines.
    EXPECT_FALSE(fonts.empty());
    std::istringstream lines(fonts);
    for (std::string line; std::getline(lines, line);) {
      // The last five columns: emb, sub, uni, object and its generation.
      std::istringstream columns(line);
      const std::vector<std::string> words{std::istream_iterator<std::string>(columns), {}};
      ASSERT_GE(words.size(), 5u) << line;
      // Counted from the end because a font's type can be two words. In \"ABCDEF+Font CID TrueType
      // Identity-H yes yes yes 12 0\" there are nine words, and index 9 - 5 = 4 is the emb column.
      EXPECT_EQ(words[words.size() - 5], "yes") << "not embedded: " << line;
    }

    const std::string text = command_output("pdftotext -layout '" + path + "' -");
    for (const char* expected :
         {"Provider Competency Examination Completion Certificate", "15 December 2026",
          "27 out of 30", "90.0%", "3f2b8c1e-5d4a-4e6f-9a7b-0c1d2e3f4a5b"}) {
      EXPECT_NE(text.find(expected), std::string::npos) << expected << " in\n" << text;
    }
    // No word beyond the page's edges.
    const std::string boxes = command_output("pdftotext -bbox '" + path + "' -");
    std::istringstream words(boxes);
    int boxed = 0;
    for (std::string line; std::getline(words, line);) {
      // Other lines of the output, such as the page's own, have no xMin and would make attribute()
      // report a failure.
      if (line.find("<word ") == std::string::npos) continue;
      ++boxed;
      EXPECT_GE(attribute(line, "xMin"), 0.0) << line;
      EXPECT_GE(attribute(line, "yMin"), 0.0) << line;
      EXPECT_LE(attribute(line, "xMax"), 841.89) << line;
      EXPECT_LE(attribute(line, "yMax"), 595.28) << line;
    }
    // Guards the loop above: with no words found, none of its limits would have been tested.
    EXPECT_GT(boxed, 0) << boxes;
    struct stat info_mode {};
    ASSERT_EQ(stat(path.c_str(), &info_mode), 0);
    // The mask drops the file type bits that st_mode also carries and leaves the permissions: the
    // owner may write, everyone may read.
    EXPECT_EQ(info_mode.st_mode & 0777, 0644u);
  }
  // The Latin names read back as written.
  const std::string text =
      command_output("pdftotext '" + dir + "/2026-12-15-Zoë-Brontë-Åström.pdf' -");
  EXPECT_NE(text.find("Zoë Brontë-Åström"), std::string::npos) << text;
}

TEST_F(Certificate, HostileNamesNeverLeaveTheFolderNorReplaceAFile) {
  const struct {
    std::string name;
    std::string file;
  } cases[] = {
      {"../../etc/passwd", "2026-12-15-etc-passwd.pdf"},
      {"a/b\\c", "2026-12-15-a-b-c.pdf"},
      {".hidden", "2026-12-15-hidden.pdf"},
      {"\x01\x02\x1b[31m", "2026-12-15-31m.pdf"},
      {"", "2026-12-15-candidate.pdf"},
      {"  \t ", "2026-12-15-candidate-2.pdf"},
      {"\xff\xfe not UTF-8", "2026-12-15-candidate-3.pdf"},
      // Sixty characters of the name at most: at the limit, and one past it.
      {std::string(60, 'a'), "2026-12-15-" + std::string(60, 'a') + ".pdf"},
      {std::string(61, 'b'), "2026-12-15-" + std::string(60, 'b') + ".pdf"},
      {std::string(30, 'c') + "\xC3\xA9" + std::string(30, 'd'),
       "2026-12-15-" + std::string(30, 'c') + "\xC3\xA9" + std::string(29, 'd') + ".pdf"},
  };
  // The order of the cases matters, because their files stay in the same folder. Three names leave
  // nothing usable and fall back to \"candidate\", so the second gets -2 and the third -3.
  for (const auto& c : cases) {
    const std::string path = write_certificate(dir, "2026-12-15", fields_for(c.name));
    EXPECT_EQ(fs::path(path), fs::path(dir) / c.file) << c.name;
  }
  // A file already there keeps its content; the new one takes a suffix.
  std::ofstream(dir + "/2026-12-15-Ada.pdf") << "someone else's";
  EXPECT_EQ(write_certificate(dir, "2026-12-15", fields_for("Ada")), dir + "/2026-12-15-Ada-2.pdf");
  std::ifstream kept(dir + "/2026-12-15-Ada.pdf");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "someone else's");
  // However many share the name, the next one still gets its own file.
  for (int n = 3; n <= 1000; ++n) {
    std::ofstream(dir + "/2026-12-15-Ada-" + std::to_string(n) + ".pdf") << "another";
  }
  EXPECT_EQ(write_certificate(dir, "2026-12-15", fields_for("Ada")),
            dir + "/2026-12-15-Ada-1001.pdf");
  // Ten cases, Ada.pdf and Ada-2.pdf, the 998 files of the loop and Ada-1001.pdf: 1,011 in all.
  // One more would be a leftover, one fewer a file that was replaced.
  EXPECT_EQ(files().size(), std::size(cases) + 2 + 998 + 1) << "no temporary file is left behind";
  // The outer folder must still hold a single entry, the inner folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
      << "nothing written outside the folder";
}

TEST_F(Certificate, AFolderThatCannotTakeCertificatesIsRefused) {
  EXPECT_NO_THROW(check_certificate_folder(dir));
  EXPECT_THROW(check_certificate_folder(dir + "/missing"), CertificateError);
  std::ofstream(dir + "/a-file") << "x";
  EXPECT_THROW(check_certificate_folder(dir + "/a-file"), CertificateError);
}

// A full disk, made with a limit on the size of the files the process writes.
TEST_F(Certificate, AFailedWriteLeavesNoFile) {
  // The limit is set in a child because it applies to a whole process and would otherwise hit the
  // tests that follow.
  const pid_t pid = fork();
  if (pid == 0) {
    // By default SIGXFSZ kills the process. Ignored, it lets the write fail with EFBIG, an error
    // that write_certificate can report.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
    try {
      write_certificate(dir, "2026-12-15", fields_for("Ada"));
      // _exit ends the child without running TearDown, which would remove the folder the parent is
      // about to look at. Status 0 means the certificate was written, 3 that it was refused as
      // expected.
      _exit(0);
    } catch (const CertificateError&) {
      _exit(3);
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // WEXITSTATUS has a meaning only after a normal exit, so WIFEXITED is asked first.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3)
      << "the failure was not reported: status " << status;
  EXPECT_TRUE(files().empty()) << "a half-written certificate was left: "
                               << (files().empty() ? "" : files()[0]);
}

// The certificate is on the disk before it has its name: its file is synced
// and only then linked into place. Seen from outside, with strace following
// this same test in a child process that writes one certificate.
TEST_F(Certificate, TheFileIsSyncedBeforeItIsLinkedIntoPlace) {
  // The traced child takes this branch and stops after one certificate; without it the child would
  // start strace on itself again and again. Its own process id gives it a folder of its own, so
  // its TearDown leaves the parent's log alone.
  if (std::getenv("QUIZ_CERTIFICATE_TRACED") != nullptr) {
    write_certificate(dir, "2026-12-15", fields_for("Ada"));
    return;
  }
  const std::string trace = (folder / "trace").string();
  // Resolved here because inside the command /proc/self would mean whichever program looks it up,
  // not this test.
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  // LeakSanitizer cannot run under ptrace: the traced child goes without it.
  ASSERT_EQ(std::system(("QUIZ_CERTIFICATE_TRACED=1 ASAN_OPTIONS=detect_leaks=0 "
                         "strace -f -qq -e trace=fsync,fdatasync,link,"
                         "linkat -o " +
                         trace + " " + self +
                         " --gtest_filter=Certificate.TheFileIsSyncedBeforeItIsLinkedIntoPlace"
                         " >/dev/null 2>&1")
                            .c_str()),
            0)
      << "make test installs strace";
  std::ifstream in(trace);
  std::vector<std::string> calls;
  for (std::string line; std::getline(in, line);) {
    // Searched for anywhere in the line, since strace -f puts the process id before each call.
    if (line.find("fsync(") != std::string::npos || line.find("fdatasync(") != std::string::npos) {
      calls.emplace_back("sync");
    } else if (line.find("link(") != std::string::npos &&
               line.find("-Ada.pdf") != std::string::npos) {
      calls.emplace_back("link");
    }
  }
  const auto link = std::ranges::find(calls, "link");
  ASSERT_NE(link, calls.end()) << "the certificate was never linked into place";
  // The search ends at the link and returns that end when it finds no sync, so equality means
  // nothing was synced earlier.
  EXPECT_NE(std::find(calls.begin(), link, "sync"), link) << "linked before it was synced";
}
