/*
 * Checks writing a list of documents out as a folder tree and reading such a tree back. Commands
 * go through the fixture's ok and error helpers with JSON bodies built as strings, while
 * workspace::read_md_tree is called directly where sizes, names or counts of entries are compared.
 * The export tests look at the disk afterwards, because what a refused export leaves behind is
 * part of the contract: a malformed entry stops it before anything is written, a bad path or a
 * failed write stops it part way. The reading tests build links, sparse files and pipes to pin
 * down what is listed, left out or listed empty.
 */
#include "workspace/md_tree.h"

#include <sys/stat.h>
#include <unistd.h>

#include "common/base64.h"
#include "store_fixture.h"

namespace fv::test {
namespace {

using MdTree = StoreTest;

// Keeps the entries in the order given, and the tests lean on that: which of two equal paths wins,
// and which files exist after a refusal, both depend on it.
std::string export_body(const std::filesystem::path& dir,
                        const std::vector<std::pair<std::string, std::string>>& files) {
    std::string list = "[";
    for (size_t i = 0; i < files.size(); ++i) {
        // The comma goes before each entry but the first, so no trailing comma can make the JSON
        // invalid. The explicit std::string is needed because two character pointers cannot be
        // added.
        list += (i ? "," : "") + std::string("{\"rel_path\":") + test::quoted(files[i].first) +
                ",\"content\":" + test::quoted(files[i].second) + "}";
    }
    // The bracket opened with the list is closed here, so an empty vector still gives a valid
    // empty array.
    return "{\"dir\":" + test::quoted(dir.string()) + ",\"files\":" + list + "]}";
}

TEST_F(MdTree, export_writes_each_file_below_the_folder_with_backslashes_as_separators) {
    std::filesystem::path out = m_dir / "export";
    // The folder does not exist yet, so the export has to create it together with Guide. The
    // second and third entries name the same file once the backslash counts as a separator: B is
    // written first and B2 replaces it.
    EXPECT_EQ(ok("export_tree", export_body(out, {{"Guide/index.md", "A"},
                                                  {"Guide\\Setup.md", "B"},
                                                  {"Guide/Setup.md", "B2"},
                                                  {"Top.md", "Ünïcode"}})),
              "null");
    EXPECT_EQ(read_text(out / "Guide" / "index.md"), "A");
    EXPECT_EQ(read_text(out / "Guide" / "Setup.md"), "B2") << "a later entry with the same path wins";
    EXPECT_EQ(read_text(out / "Top.md"), "Ünïcode");
}

TEST_F(MdTree, export_over_existing_files_keeps_their_permission_bits_and_leaves_no_temporary_files) {
    std::filesystem::path out = m_dir / "export";
    std::filesystem::create_directories(out / "Guide");
    write_text(out / "Guide" / "private.md", "old");
    // With a common umask of 022 a new file would get 0644, so 0600 surviving shows that the mode
    // was carried over from the old file.
    ASSERT_EQ(::chmod((out / "Guide" / "private.md").c_str(), 0600), 0);
    EXPECT_EQ(ok("export_tree", export_body(out, {{"Guide/private.md", "new"}, {"Guide/other.md", "B"}})), "null");
    EXPECT_EQ(read_text(out / "Guide" / "private.md"), "new");
    struct stat st {};
    ASSERT_EQ(::stat((out / "Guide" / "private.md").c_str(), &st), 0);
    // The mask drops the file type bits that stat puts in the same field and keeps the permission,
    // set-id and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(out / "Guide"))
        names.push_back(entry.path().filename());
    // A directory iterator promises no order, so the names are sorted before the exact comparison.
    // A leftover temporary file would show up as a third name.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"other.md", "private.md"}));
}

// Paths are judged one at a time as the export reaches them, so a refusal in the middle leaves the
// earlier files on disk and the later ones unwritten. Content and encoding are handled
// differently: they are checked for the whole list up front.
TEST_F(MdTree, export_stops_at_the_first_refused_path_and_keeps_what_came_before) {
    struct Case {
        const char* bad;
        const char* error;
    };
    // The backslash forms must fail with the same messages as their slash twins, which requires
    // the separators to be converted before the path is checked.
    for (const Case c : {Case{"../out.md", "invalid path component"}, Case{"..\\out.md", "invalid path component"},
                         Case{"./x.md", "invalid path component"}, Case{"/abs.md", "absolute paths are not allowed"},
                         Case{"\\abs.md", "absolute paths are not allowed"}}) {
        // A folder of its own for each case keeps first.md of one round from satisfying the check
        // of the next. The bad path is hashed because it contains separators and could not serve
        // as a folder name itself.
        std::filesystem::path out = m_dir / ("export-" + std::to_string(std::hash<std::string>{}(c.bad)));
        EXPECT_EQ(error("export_tree", export_body(out, {{"first.md", "1"}, {c.bad, "2"}, {"third.md", "3"}})), c.error)
            << c.bad;
        EXPECT_EQ(read_text(out / "first.md"), "1") << c.bad;
        EXPECT_FALSE(std::filesystem::exists(out / "third.md")) << c.bad;
    }
    // Each export folder lies directly below m_dir, so this is where "../out.md" would have
    // landed.
    EXPECT_FALSE(std::filesystem::exists(m_dir / "out.md"));
    EXPECT_FALSE(std::filesystem::exists("/abs.md"));
}

TEST_F(MdTree, export_reports_a_file_that_cannot_be_written) {
    std::filesystem::path out = m_dir / "export";
    // A folder already holds the name of the second file, so writing that file fails with the
    // system's own text. As with a refused path, a.md stays and c.md is not reached.
    std::filesystem::create_directories(out / "taken.md");
    EXPECT_EQ(error("export_tree", export_body(out, {{"a.md", "1"}, {"taken.md", "2"}, {"c.md", "3"}})),
              "Is a directory");
    EXPECT_TRUE(std::filesystem::exists(out / "a.md"));
    EXPECT_FALSE(std::filesystem::exists(out / "c.md"));
}

// The second entry lacks its content, and the whole body is parsed before the first write. Even
// the valid a.md must therefore not appear, nor the folder itself.
TEST_F(MdTree, an_export_entry_without_content_is_refused_before_anything_is_written) {
    std::filesystem::path out = m_dir / "export";
    std::string message =
        error("export_tree", "{\"dir\":" + test::quoted(out.string()) +
                                 ",\"files\":[{\"rel_path\":\"a.md\",\"content\":\"x\"},{\"rel_path\":\"b.md\"}]}");
    // Only the start is compared, so whatever follows the line number in the parser's message is
    // left open.
    EXPECT_TRUE(
        message.starts_with("invalid args `files` for command `export_tree`: missing field `content` at line 1"))
        << message;
    EXPECT_FALSE(std::filesystem::exists(out));
}

// Puts a plain text entry without an encoding in front of the encoded one. If the second entry
// were checked only when its turn came, page.md would already be on disk, which is what the
// refusal tests look for.
std::string binary_export_body(const std::filesystem::path& dir, const std::string& rel, const std::string& content,
                               const std::string& encoding = "base64") {
    // The raw string needs the x delimiter because the Markdown inside contains a closing
    // parenthesis followed by a quote, which would end an undelimited raw string early.
    return "{\"dir\":" + test::quoted(dir.string()) +
           R"x(,"files":[{"rel_path":"page.md","content":"![a](assets/a.png)"},{"rel_path":)x" + test::quoted(rel) +
           ",\"content\":" + test::quoted(content) + ",\"encoding\":" + test::quoted(encoding) + "}]}";
}

TEST_F(MdTree, export_writes_an_entry_sent_as_base64_as_its_bytes) {
    std::filesystem::path out = m_dir / "export";
    // The length is given because the bytes include a NUL, where a plain C string would stop: 1 +
    // 3 + 4 + 2 makes 10. The 0xff makes the data invalid as UTF-8, so it could not have travelled
    // as ordinary text.
    const std::string bytes("\x89PNG\r\n\x1a\n\0\xff", 10);
    EXPECT_EQ(ok("export_tree", binary_export_body(out, "assets/a.png", base64::encode(bytes))), "null");
    EXPECT_EQ(read_text(out / "assets" / "a.png"), bytes);
    EXPECT_EQ(read_text(out / "page.md"), "![a](assets/a.png)");
    // Empty content is valid Base64 for zero bytes and must give an empty file, not an error.
    EXPECT_EQ(ok("export_tree", binary_export_body(out, "assets/empty.png", "")), "null");
    EXPECT_EQ(read_text(out / "assets" / "empty.png"), "");
}

TEST_F(MdTree, a_binary_entry_with_bad_base64_or_an_unknown_encoding_is_refused_before_anything_is_written) {
    struct Case {
        const char* content;
        const char* encoding;
        const char* error;
    };
    // The Base64 cases cover a missing pad, a pad in the middle, data after the padding, stray
    // bits, a space and the URL alphabet. QR== is the subtle one: A encodes as QQ==, and R differs
    // from Q only in the low four bits, which belong to no byte and have to be zero.
    for (const Case c : {Case{"QUJD", "hex", "unknown file encoding: hex"}, Case{"QUJD", "", "unknown file encoding: "},
                         Case{"QUJ", "base64", "content is not base64: assets/a.png"},
                         Case{"QU=D", "base64", "content is not base64: assets/a.png"},
                         Case{"QQ==QUJD", "base64", "content is not base64: assets/a.png"},
                         Case{"QR==", "base64", "content is not base64: assets/a.png"},
                         Case{"QU JD", "base64", "content is not base64: assets/a.png"},
                         Case{"QU-_", "base64", "content is not base64: assets/a.png"}}) {
        // The same folder serves all the cases, which works because none of them may create it.
        std::filesystem::path out = m_dir / "refused";
        std::string message = error("export_tree", binary_export_body(out, "assets/a.png", c.content, c.encoding));
        // Only the end of the message is fixed, since it may carry a prefix. With an empty
        // encoding the text ends right after the colon and space.
        EXPECT_TRUE(message.ends_with(c.error)) << c.content << ": " << message;
        EXPECT_FALSE(std::filesystem::exists(out)) << c.content;
    }
    // Its path is checked like any other.
    EXPECT_EQ(error("export_tree", binary_export_body(m_dir / "out", "../a.png", "QUJD")), "invalid path component");
    // From the folder "out", the path "../a.png" would lead here.
    EXPECT_FALSE(std::filesystem::exists(m_dir / "a.png"));
}

// Images follow gentler rules than documents: one that exceeds a bound is listed with empty
// content, where an oversized document fails the whole read.
TEST_F(MdTree, images_come_along_within_their_own_bounds_and_never_from_outside_the_folder) {
    constexpr off_t MiB = 1 << 20;
    // The tree to be read is a temporary folder apart from m_dir, so "outside" really lies outside
    // it.
    TempDir dir;
    std::filesystem::path outside = m_dir / "outside";
    std::filesystem::create_directories(outside);
    std::filesystem::create_directories(dir / "assets");
    write_text(dir / "page.md", "![a](assets/a.png)");
    write_text(dir / "assets" / "a.png", "png");
    write_text(dir / "assets" / "b.JPG", "jpg");
    write_text(outside / "secret.png", "secret");
    std::filesystem::create_symlink(outside / "secret.png", dir / "assets" / "linked-out.png");
    std::filesystem::create_symlink(dir / "assets" / "a.png", dir / "assets" / "linked-in.png");
    // Over the bound for one image, and more images than the bound for all of them: those come
    // empty, and the documents still come through.
    for (const char* name : {"huge.png", "p1.gif", "p2.gif", "p3.gif", "p4.gif"}) {
        // The file is created empty and then stretched by truncate, which leaves a hole instead of
        // data, so 77 MiB of images take next to no disk space.
        write_text(dir / name, "");
        ASSERT_EQ(::truncate((dir / name).c_str(), std::string_view(name) == "huge.png" ? 17 * MiB : 15 * MiB), 0);
    }
    auto entries = workspace::read_md_tree(dir.path());
    ASSERT_TRUE(entries) << entries.error();
    std::vector<std::pair<std::string, size_t>> found;
    // A lambda cannot refer to itself by name, so it receives itself as a parameter. The return
    // type is spelled out because a deduced one would not be known yet at the recursive call.
    auto list = [&](const std::vector<workspace::MdEntry>& level, const std::string& prefix, auto& self) -> void {
        for (const auto& entry : level) {
            if (entry.is_dir) {
                self(entry.children, prefix + entry.name + "/", self);
                continue;
            }
            // The file b.JPG passes through here too, so the extension has to be matched without
            // regard to case.
            EXPECT_EQ(entry.kind, entry.name.ends_with(".md") ? "md" : "image") << entry.name;
            found.emplace_back(prefix + entry.name, entry.content.size());
        }
    };
    list(*entries, "", list);
    // Base64 turns each three bytes, rounded up, into four characters, so 15 MiB becomes 20 MiB.
    const size_t part = (15 * MiB + 2) / 3 * 4;
    // The three-byte images encode to 4 characters, and page.md keeps its 18 plain ones. Images
    // are taken in listing order until the shared bound is reached: p1 to p3 fit, p4 comes empty.
    // The link that leads outside is missing altogether, not listed empty.
    EXPECT_EQ(found, (std::vector<std::pair<std::string, size_t>>{{"assets/a.png", 4},
                                                                  {"assets/b.JPG", 4},
                                                                  {"assets/linked-in.png", 4},
                                                                  {"huge.png", 0},
                                                                  {"p1.gif", part},
                                                                  {"p2.gif", part},
                                                                  {"p3.gif", part},
                                                                  {"p4.gif", 0},
                                                                  {"page.md", 18}}));
}

TEST_F(MdTree, reading_sorts_by_bytes_and_keeps_markdown_word_pdf_and_image_files) {
    std::filesystem::path in = m_dir / "in";
    std::filesystem::create_directories(in / "z");
    std::filesystem::create_directories(in / "Sub");
    write_text(in / "b.md", "bee");
    write_text(in / "A.md", "# A");
    write_text(in / "notes.txt", "skip");
    // Six bytes with a NUL and an invalid UTF-8 byte, so the content survives only if it is
    // handled as binary and sent as Base64.
    write_text(in / "Scan.PDF", std::string("%PDF\0\xff", 6));
    write_text(in / "Letter.docx", "PK");
    write_text(in / "long.markdown", "long");
    // A leading dot alone does not start an extension, so this name has none and is left out,
    // while .draft.md below has one and is kept.
    write_text(in / ".md", "no extension");
    write_text(in / ".draft.md", "draft");
    write_text(in / "README", "none");
    // 0xc3 opens a two-byte sequence but 0x28 cannot continue it. Such a document is listed with
    // empty content, so one bad file does not fail the whole read.
    write_text(in / "bad.md", "\xc3\x28");
    write_text(in / "Sub" / "inner.MD", "inner");
    write_text(in / "Sub" / "x.png", "img");
    // Byte order puts the dot before capitals and capitals before small letters, hence Sub ahead
    // of b.md and b.md ahead of bad.md. Folders and files are mixed in one order, folders also
    // carry the kind "md", and the empty folder z is still listed.
    EXPECT_EQ(ok("read_md_tree", "{\"dir\":" + test::quoted(in.string()) + "}"),
              "["
              R"({"name":".draft.md","is_dir":false,"kind":"md","content":"draft","children":[]},)"
              R"({"name":"A.md","is_dir":false,"kind":"md","content":"# A","children":[]},)"
              R"({"name":"Letter.docx","is_dir":false,"kind":"docx","content":"UEs=","children":[]},)"
              R"({"name":"Scan.PDF","is_dir":false,"kind":"pdf","content":")" +
                  base64::encode(std::string("%PDF\0\xff", 6)) +
                  R"(","children":[]},)"
                  R"({"name":"Sub","is_dir":true,"kind":"md","content":"","children":[)"
                  R"({"name":"inner.MD","is_dir":false,"kind":"md","content":"inner","children":[]},)"
                  R"({"name":"x.png","is_dir":false,"kind":"image","content":"aW1n","children":[]}]},)"
                  R"({"name":"b.md","is_dir":false,"kind":"md","content":"bee","children":[]},)"
                  R"({"name":"bad.md","is_dir":false,"kind":"md","content":"","children":[]},)"
                  R"({"name":"long.markdown","is_dir":false,"kind":"md","content":"long","children":[]},)"
                  R"({"name":"z","is_dir":true,"kind":"md","content":"","children":[]}])");
}

TEST_F(MdTree, names_that_are_not_utf8_are_mended_and_still_sorted_by_their_bytes) {
    std::filesystem::path in = m_dir / "in";
    std::filesystem::create_directories(in);
    // A lone 0xe9 is not valid UTF-8 and could not be sent in JSON as it is. It sorts after the
    // other name because 0xc3 is the smaller byte.
    write_text(in / "caf\xe9.md", "latin-1 name");
    write_text(in / "caf\xc3\xa9.md", "utf-8 name");
    auto entries = workspace::read_md_tree(in);
    ASSERT_TRUE(entries) << entries.error();
    ASSERT_EQ(entries->size(), 2u);
    EXPECT_EQ((*entries)[0].name, "caf\xc3\xa9.md");
    // The bad byte has become U+FFFD, written as ef bf bd.
    EXPECT_EQ((*entries)[1].name, "caf\xef\xbf\xbd.md");
    // The content arrives although no file has the mended name, so the file has to be opened by
    // its original bytes.
    EXPECT_EQ((*entries)[1].content, "latin-1 name");
}

// Links named to come before and after the folder they lead to: the folder is read once, under its
// own name, and nothing is pulled in from outside the chosen folder.
TEST_F(MdTree, links_stay_inside_the_chosen_folder_and_every_folder_is_read_under_its_own_name) {
    std::filesystem::path in = m_dir / "in";
    std::filesystem::path outside = m_dir / "outside";
    std::filesystem::create_directories(in / "inner" / "b");
    std::filesystem::create_directories(outside / "docs");
    write_text(in / "inner" / "b" / "deep.md", "deep");
    write_text(outside / "docs" / "s.md", "shared");
    write_text(outside / "secret.md", "secret");
    write_text(outside / "scan.pdf", "pdf");
    // This link and the next lead back to folders above them, so a walk that followed them would
    // not end.
    std::filesystem::create_directory_symlink(in, in / "inner" / "b" / "to-top");
    std::filesystem::create_directory_symlink("..", in / "inner" / "b" / "to-parent");
    // One alias sorts before "inner" and one after it, so the result cannot depend on whether the
    // link or the real folder is met first.
    std::filesystem::create_directory_symlink("inner", in / "alias");
    std::filesystem::create_directory_symlink("inner", in / "zz-alias");
    std::filesystem::create_directory_symlink(outside / "docs", in / "linked");
    // A relative target is resolved from the folder that holds the link: two steps up from
    // in/inner is m_dir, and so the target is the outside folder.
    std::filesystem::create_directory_symlink("../../outside", in / "inner" / "up-and-out");
    std::filesystem::create_symlink(in / "inner" / "b" / "deep.md", in / "alias.md");
    std::filesystem::create_symlink(outside / "secret.md", in / "secret.md");
    std::filesystem::create_symlink("../outside/scan.pdf", in / "scan.pdf");
    std::filesystem::create_symlink(m_dir / "missing.md", in / "broken.md");
    auto entries = workspace::read_md_tree(in);
    ASSERT_TRUE(entries) << entries.error();
    // Links to folders are dropped, even those that stay inside. Links to files are kept when the
    // target is inside, so the text of deep.md appears twice. A link whose target is missing is
    // listed empty, and the ones that reach existing files outside are gone.
    EXPECT_EQ(workspace::md_entries_to_json(*entries),
              "["
              R"({"name":"alias.md","is_dir":false,"kind":"md","content":"deep","children":[]},)"
              R"({"name":"broken.md","is_dir":false,"kind":"md","content":"","children":[]},)"
              R"({"name":"inner","is_dir":true,"kind":"md","content":"","children":[)"
              R"({"name":"b","is_dir":true,"kind":"md","content":"","children":[)"
              R"({"name":"deep.md","is_dir":false,"kind":"md","content":"deep","children":[]}]}]}])");

    // The chosen folder may itself be reached through a link.
    std::filesystem::create_directory_symlink(in, m_dir / "in-link");
    // The target of alias.md is spelled through "in", not "in-link". It counts as inside only if
    // both the chosen folder and the target are resolved before they are compared.
    auto through = workspace::read_md_tree(m_dir / "in-link");
    ASSERT_TRUE(through) << through.error();
    EXPECT_EQ(workspace::md_entries_to_json(*through), workspace::md_entries_to_json(*entries));
}

// Every level links twice to the next one: followed once per path, the tree would double with
// each level (2^18 copies of the last folder).
TEST_F(MdTree, folders_reached_through_fanning_out_links_are_read_once) {
    constexpr int kLevels = 18;
    std::filesystem::path in = m_dir / "in";
    for (int level = 0; level < kLevels; ++level) {
        std::filesystem::path folder = in / ("level" + std::to_string(level));
        std::filesystem::create_directories(folder);
        write_text(folder / "note.md", "level " + std::to_string(level));
        if (level + 1 < kLevels) {
            std::filesystem::path next = in / ("level" + std::to_string(level + 1));
            // The next folder is created in the following round, so both links dangle for a
            // moment. The last level gets none.
            std::filesystem::create_directory_symlink(next, folder / "a");
            std::filesystem::create_directory_symlink(next, folder / "b");
        }
    }
    auto entries = workspace::read_md_tree(in);
    ASSERT_TRUE(entries) << entries.error();
    size_t folders = 0;
    size_t notes = 0;
    auto count = [&](const std::vector<workspace::MdEntry>& list, auto& self) -> void {
        for (const auto& entry : list) {
            entry.is_dir ? ++folders : ++notes;
            // Files have no children, so the recursion ends there without a separate check.
            self(entry.children, self);
        }
    };
    count(*entries, count);
    EXPECT_EQ(folders, static_cast<size_t>(kLevels));
    EXPECT_EQ(notes, static_cast<size_t>(kLevels));
    ASSERT_EQ(entries->size(), static_cast<size_t>(kLevels));
    // Only the first place is checked by name, because byte order puts level10 ahead of level2.
    EXPECT_EQ((*entries)[0].name, "level0");
    EXPECT_EQ((*entries)[0].children.size(), 1u) << "only note.md: the links are left out";
}

// Sparse files, so that the sizes cost no disk; the refusals come before the files are read.
TEST_F(MdTree, documents_too_large_for_one_reply_fail_with_a_clear_error) {
    struct Case {
        std::string name;
        std::vector<std::pair<std::string, off_t>> files;  // sparse files of that many bytes
        std::string error;
    };
    constexpr off_t MiB = 1 << 20;
    // The limits apply to the encoded size. 97 MiB in Base64 is just over 129 MiB, past the 128
    // MiB for one document, and 30 MiB of NUL bytes at six characters each make 180 MiB. Each 90
    // MiB file encodes to 120 MiB and passes alone, but three of them exceed the total of 256 MiB.
    const Case cases[] = {
        {"a pdf of a gibibyte", {{"huge.pdf", 1024 * MiB}}, "too large to import: huge.pdf"},
        {"a document whose Base64 passes the limit", {{"sub/big.docx", 97 * MiB}}, "too large to import: sub/big.docx"},
        {"a Markdown file over the limit", {{"big.md", 129 * MiB}}, "too large to import: big.md"},
        {"text whose escapes pass the limit", {{"nul.md", 30 * MiB}}, "too large to import: nul.md"},
        {"many documents together",
         {{"a.pdf", 90 * MiB}, {"b.pdf", 90 * MiB}, {"c.pdf", 90 * MiB}},
         "too much to import at once: over 256 MiB of documents"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        for (const auto& [rel, size] : c.files) {
            std::filesystem::create_directories((dir / rel).parent_path());
            write_text(dir / rel, "");
            // The hole reads as NUL bytes, which is what makes nul.md grow so much when it is
            // escaped.
            ASSERT_EQ(::truncate((dir / rel).c_str(), size), 0);
        }
        auto entries = workspace::read_md_tree(dir.path());
        // The message is evaluated only when the assertion fails, and then there are entries to
        // count.
        ASSERT_FALSE(entries) << "read " << entries->size() << " entries";
        EXPECT_EQ(entries.error(), c.error);
    }

    // Just below the limits, a large document still comes through.
    TempDir dir;
    write_text(dir / "fits.pdf", "");
    ASSERT_EQ(::truncate((dir / "fits.pdf").c_str(), 96 * MiB), 0);
    auto entries = workspace::read_md_tree(dir.path());
    ASSERT_TRUE(entries) << entries.error();
    ASSERT_EQ(entries->size(), 1u);
    // 96 MiB divides evenly by three and gives exactly 128 MiB of Base64, so a document that just
    // reaches the limit is accepted.
    EXPECT_EQ((*entries)[0].content.size(), static_cast<size_t>(128 * MiB));
}

TEST_F(MdTree, a_pipe_named_like_a_document_is_listed_empty_instead_of_blocking_the_walk) {
    std::filesystem::path in = m_dir / "in";
    std::filesystem::create_directories(in);
    // Opening a pipe to read normally waits for a writer, and there is none here, so a plain open
    // would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo((in / "pipe.md").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((in / "pipe.pdf").c_str(), 0600), 0);
    write_text(in / "real.md", "text");
    EXPECT_EQ(ok("read_md_tree", "{\"dir\":" + test::quoted(in.string()) + "}"),
              R"([{"name":"pipe.md","is_dir":false,"kind":"md","content":"","children":[]},)"
              R"({"name":"pipe.pdf","is_dir":false,"kind":"pdf","content":"","children":[]},)"
              R"({"name":"real.md","is_dir":false,"kind":"md","content":"text","children":[]}])");
}

// An unreadable root is an error, unlike a bad file further down, which is listed empty.
TEST_F(MdTree, reading_a_folder_that_cannot_be_listed_fails_with_the_system_text) {
    write_text(m_dir / "file.md", "x");
    EXPECT_EQ(error("read_md_tree", "{\"dir\":" + test::quoted((m_dir / "missing").string()) + "}"),
              "No such file or directory");
    EXPECT_EQ(error("read_md_tree", "{\"dir\":" + test::quoted((m_dir / "file.md").string()) + "}"), "Not a directory");
}

}  // namespace
}  // namespace fv::test
