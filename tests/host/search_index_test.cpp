/*
 * Checks the workspace's search index from three sides: through commands and search functions,
 * through direct SQL on the index file, and against a slow scan that finds the matching pages
 * without the full-text table. Pages mostly go in through the fixture's save, and rows are read
 * back over a separate connection, so a test sees what was committed. Tests of older indexes
 * create the old tables with exec before the first save, so that the program meets them as
 * existing ones. The fixture starts without a workspace folder, so tests that touch the index file
 * before any save create the folder first.
 */
#include "workspace/search_index.h"

#include <sqlite3.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "store_fixture.h"
#include "workspace/index_db.h"

namespace fv::test {
namespace {

// Rows of a query on the workspace index, each row's columns joined by "|".
std::vector<std::string> rows(const std::filesystem::path& workspace, const std::string& sql) {
    sqlite3* db = nullptr;
    // Opened without the create flag, so a missing index fails the test here instead of being made
    // as an empty file by the check itself.
    EXPECT_EQ(sqlite3_open_v2((workspace / ".fvindex.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    std::vector<std::string> out;
    // The expectations above do not stop the function, so a failed prepare arrives here with a
    // null statement and yields no rows.
    while (stmt != nullptr && sqlite3_step(stmt) == SQLITE_ROW) {
        std::string row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
            // A NULL column reads as "NULL" and an empty one as nothing, so a link from A to an
            // empty id comes out as "A|".
            row += (i ? "|" : "") + std::string(text ? text : "NULL");
        }
        out.push_back(row);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

// Runs SQL straight on the index file, past the program's own schema set-up. sqlite3_open creates
// a missing file but not its folder, so the workspace folder has to exist. A failed ASSERT leaves
// only this helper; the calling test goes on.
void exec(const std::filesystem::path& workspace, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((workspace / ".fvindex.db").c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

using SearchIndex = StoreTest;

// The words of a text as the full-text table sees them, worked out the slow way: split at every
// character that is neither a letter nor a digit, accents of Latin letters dropped, lower-cased.
std::vector<std::string> folded_words(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    // Decomposition splits an accented letter into its base letter and a combining mark, which
    // lets the loop below drop the mark alone.
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    icu::UnicodeString decomposed = nfd->normalize(icu::UnicodeString::fromUTF8(text), status);
    EXPECT_TRUE(U_SUCCESS(status));
    std::vector<std::string> words;
    icu::UnicodeString word;
    auto flush = [&] {
        std::string utf8;
        if (!word.isEmpty()) words.push_back(word.toLower().toUTF8String(utf8));
        word.remove();
    };
    // Steps by code point, not by UTF-16 unit, so a character stored as a surrogate pair is looked
    // at once and whole.
    for (int32_t i = 0; i < decomposed.length(); i = decomposed.moveIndex32(i, 1)) {
        UChar32 c = decomposed.char32At(i);
        // A mark is skipped without ending the word: "Über" becomes U, a mark, b, e, r and is
        // collected as "uber". Treating the mark as a separator would give "u" and "ber".
        if (u_charType(c) == U_NON_SPACING_MARK) continue;
        if (u_isalnum(c)) {
            word.append(c);
        } else {
            flush();
        }
    }
    // A text that ends in a letter or digit has no separator after its last word, so that word is
    // pushed here.
    flush();
    return words;
}

// Ids of the pages that have, for every typed word, a word starting with it.
std::set<std::string> matching_by_scan(const std::map<std::string, std::string>& pages, const std::string& typed) {
    std::set<std::string> ids;
    auto terms = folded_words(typed);
    for (const auto& [id, text] : pages) {
        auto words = folded_words(text);
        // Text without any word, such as "«", matches no page; starting from true would make it
        // match every page.
        bool all = !terms.empty();
        for (const auto& term : terms) {
            all = all && std::any_of(words.begin(), words.end(), [&](const auto& w) { return w.starts_with(term); });
        }
        if (all) ids.insert(id);
    }
    return ids;
}

TEST_F(SearchIndex, one_and_two_letter_prefixes_find_what_a_scan_of_the_words_finds) {
    // Title and text of each page; the scan looks at both, as the table does.
    std::map<std::string, std::string> pages = {
        {"sun", "Sunny days \"sun\" and 'sea' at o'clock"},
        {"street", "Straße Stadt stone"},
        {"uber", "Über alles übel"},
        {"upper", "UPPER case only"},
        {"eclair", "Éclair café crème"},
        {"japan", "日本語 東京"},
        {"greek", "ΣΟΦΙΑ σοφια λογος"},
        {"digits", "2024 3d 42nd"},
        {"quote", "«sol» \"quoted\" [bracket]"},
        {"plain", "plan planning platform"},
        {"empty", ""},
    };
    // These 55 pages take "k" and "ki" over the hit limit and so into the second branch below.
    // Longer prefixes stay under it: "kilo1" fits kilo1 and kilo10 to kilo19, 11 pages, and
    // "kilo5" fits kilo5 and kilo50 to kilo54, 6 pages.
    for (int i = 0; i < 55; ++i) pages["kilo" + std::to_string(i)] = "kilo" + std::to_string(i) + " kettle";
    for (const auto& [id, text] : pages) {
        // The first word becomes the title and the rest the body, so matches are needed from both
        // columns. Without a space the whole text is the title and the body is empty.
        auto space = text.find(' ');
        save(id, text.substr(0, space), space == std::string::npos ? "" : text.substr(space + 1));
    }
    const std::vector<std::string> queries = {
        "s",    "S", "st", "ü",  "u",  "Üb", "é",   "c", "日", "東",  "σ", "ΣΟ",    "2",     "4", "3d",  "o", "\"s\"",
        "'sea", "«", "k",  "ki", "pl", "p",  "s p", "q", "zz", "k s", "b", "kilo1", "kilo5", "x", "s 2", "7"};
    for (const auto& query : queries) {
        SCOPED_TRACE(query);
        auto hits = workspace::search_pages(ws(), query);
        ASSERT_TRUE(hits) << hits.error();
        std::set<std::string> found;
        for (const auto& hit : *hits) {
            EXPECT_TRUE(found.insert(hit.id).second) << "a page comes once: " << hit.id;
        }
        auto expected = matching_by_scan(pages, query);
        if (expected.size() <= static_cast<size_t>(workspace::kMaxSearchHits)) {
            EXPECT_EQ(found, expected);
        } else {
            // Which of the matching pages make the cut is left open: only the number of hits and
            // their being real matches are checked. std::includes needs sorted ranges, which both
            // sets give.
            EXPECT_EQ(found.size(), static_cast<size_t>(workspace::kMaxSearchHits));
            EXPECT_TRUE(std::includes(expected.begin(), expected.end(), found.begin(), found.end()))
                << "every hit matches the query";
        }
    }
}

TEST_F(SearchIndex, links_are_stored_once_without_self_links_and_replaced_on_every_save) {
    save("A", "Alpha", "text", {"B", "B", "A", "C"});
    EXPECT_EQ(rows(ws(), "SELECT src_id, dst_id FROM links ORDER BY rowid"), (std::vector<std::string>{"A|B", "A|C"}));
    save("A", "Alpha", "text", {"C"});
    EXPECT_EQ(rows(ws(), "SELECT src_id, dst_id FROM links"), (std::vector<std::string>{"A|C"}));
    EXPECT_EQ(rows(ws(), "SELECT id, title FROM pages_fts"), (std::vector<std::string>{"A|Alpha"}))
        << "a re-save keeps one row per page";
}

TEST_F(SearchIndex, links_keep_the_order_of_their_first_mention_and_bad_links_save_nothing) {
    // Taken in order, the second C, the second empty id and the second B are repeats and A is the
    // page itself, which leaves C, the empty id, B, é and D. These are the five rows counted at
    // the end of the test.
    save("A", "Alpha", "text", {"C", "", "B", "C", "A", "", "\u00e9", "B", "D"});
    EXPECT_EQ(rows(ws(), "SELECT src_id, dst_id FROM links ORDER BY rowid"),
              (std::vector<std::string>{"A|C", "A|", "A|B", "A|\u00e9", "A|D"}));

    std::string body = save_body("A", "Changed", "changed", {});
    // Cuts the empty links list and the closing brace off the end, so that each case can append
    // its own raw value. This works only while save_body writes the links last and in exactly this
    // form.
    body.resize(body.size() - std::string(R"(,"links":[]})").size());
    struct Case {
        const char* links;
        const char* error;
    };
    // The last two cases put good ids before the bad one, so a save that stored links while still
    // reading the list would leave traces in the rows checked below.
    const Case refused[] = {
        {R"("B")", "invalid args `links` for command `save_page`: invalid type: string \"B\", expected a sequence"},
        {R"(["B","B",7])",
         "invalid args `links` for command `save_page`: invalid type: integer `7`, expected a string"},
        {R"(["B",null,"C"])", "invalid args `links` for command `save_page`: invalid type: null, expected a string"},
    };
    for (const auto& c : refused) {
        std::string text = body + ",\"links\":" + c.links + "}";
        std::string message = error("save_page", text);
        // Only the part before the position is compared, since the position depends on the body's
        // layout. If there is no position, find gives npos and substr keeps the whole message.
        EXPECT_EQ(message.substr(0, message.find(" at line ")), c.error) << text;
    }
    EXPECT_EQ(rows(ws(), "SELECT count(*) FROM links"), (std::vector<std::string>{"5"})) << "the old links stay";
    EXPECT_EQ(rows(ws(), "SELECT title FROM pages_fts"), (std::vector<std::string>{"Alpha"}));
}

TEST_F(SearchIndex, backlinks_come_in_byte_order_of_titles_without_the_page_itself) {
    // The expected order is the empty title, Alpha, beta. That is the reverse of both the order of
    // saving and the order of ids, so neither can pass for a sort by title.
    save("T", "Target", "", {"T"});
    save("p1", "beta", "", {"T"});
    save("p2", "Alpha", "", {"T"});
    save("p3", "", "", {"T"});  // an empty title still counts as a backlink
    save("p4", "Zulu", "", {"other"});
    EXPECT_EQ(backlinks("T"), R"([{"id":"p3","title":"","snippet":""},{"id":"p2","title":"Alpha","snippet":""},)"
                              R"({"id":"p1","title":"beta","snippet":""}])");
}

TEST_F(SearchIndex, a_page_deleted_for_good_leaves_no_backlinks_and_no_hits) {
    // The two pages link to each other, so deleting A has to remove a link row where it is the
    // source and another where it is the target. Removing only one kind would leave a count of 1.
    save("A", "Alpha page", "links to bravo", {"B"});
    save("B", "Bravo", "links to alpha", {"A"});
    EXPECT_EQ(backlinks("B"), R"([{"id":"A","title":"Alpha page","snippet":""}])");
    EXPECT_EQ(ok("delete_page", "{\"path\":" + ws_arg() + ",\"id\":\"A\"}"), "null");
    EXPECT_EQ(backlinks("B"), "[]");
    EXPECT_EQ(backlinks("A"), "[]") << "links to the deleted page are gone too";
    EXPECT_EQ(rows(ws(), "SELECT count(*) FROM links"), (std::vector<std::string>{"0"}));
    EXPECT_EQ(search("alpha"), R"([{"id":"B","title":"Bravo","snippet":"links to [alpha]"}])");
}

TEST_F(SearchIndex, links_to_pages_without_a_text_row_do_not_show_as_backlinks) {
    std::filesystem::create_directories(ws());
    auto db = workspace::IndexDb::open(ws());
    ASSERT_TRUE(db);
    // The link is planted by SQL because a normal save of "ghost" would also give it a text row,
    // and the case would be gone.
    ASSERT_TRUE(db->exec("INSERT INTO links (src_id, dst_id) VALUES ('ghost', 'T')"));
    save("real", "Real", "", {"T"});
    EXPECT_EQ(backlinks("T"), R"([{"id":"real","title":"Real","snippet":""}])");
}

TEST_F(SearchIndex, search_matches_prefixes_in_title_and_body_and_marks_the_snippet) {
    save("A", "Project Plan", "The planning meeting covers the project timeline.");
    save("B", "Shopping", "Milk and bread");
    save("C", "", "");
    EXPECT_EQ(
        search("proj PLAN"),
        R"([{"id":"A","title":"Project Plan","snippet":"The [planning] meeting covers the [project] timeline."}])");
    EXPECT_EQ(search("bread"), R"([{"id":"B","title":"Shopping","snippet":"Milk and [bread]"}])");
    // B's body contains this very word, so a search that took it literally would return B.
    EXPECT_EQ(search("and"), "[]") << "the keyword alone searches nothing";
    std::string long_text;
    for (int i = 0; i < 40; ++i) long_text += "word" + std::to_string(i) + " ";
    // Forty words on either side place the needle far from both ends, so the snippet has to be cut
    // out of the middle of the text.
    save("L", "Long", long_text + "needle " + long_text);
    std::string hit = search("needle");
    EXPECT_NE(hit.find("\xE2\x80\xA6"), std::string::npos) << hit;
    EXPECT_NE(hit.find("[needle]"), std::string::npos) << hit;
}

TEST_F(SearchIndex, letters_the_tokenizer_splits_or_ignores_never_make_a_query_fail) {
    save("h", "हिन्दी भाषा", "ǅemal Ⅻ x² ͅ ไทย");
    // Only the success of the call is checked here, not the hits, because some of these queries
    // are nothing but a combining mark and may well find no page.
    for (const char* query : {"हिन्दी", "ͅ", "\u0345\u0345", "ǅ", "Ⅻ", "x²", "ไทย", "ᾼ", "ﬁ", "ǰ"}) {
        auto out = call("search_pages", "{\"path\":" + ws_arg() + ",\"query\":" + quoted(query) + "}");
        EXPECT_TRUE(out) << query << ": " << (out ? "" : out.error());
    }
    EXPECT_EQ(search("भाषा"), R"([{"id":"h","title":"हिन्दी भाषा","snippet":"ǅemal Ⅻ x² ͅ ไทย"}])");
}

TEST_F(SearchIndex, no_typed_text_can_make_the_full_text_syntax_fail) {
    save("p", "Plan", "near and or not \"quoted\" c++ e-mail");
    // One connection serves all the rounds below, and each built query goes straight to
    // query_pages, so a failure points at the query text and not at opening the index.
    auto db = workspace::IndexDb::open(ws());
    ASSERT_TRUE(db) << db.error();
    // Operators, quotes, keywords in every case, marks, symbols and several kinds of white space.
    const std::vector<std::string> pieces = {
        "\"",   "'",   "*",      "^",      ":",      "(",      ")",      "{",      "}",    "-",     "+",   "NEAR",
        "near", "AND", "Or",     "nOT",    "a",      "Z",      "9",      "_",      "\x1a", ".",     ",",   " ",
        "\t",   "\n",  "\u00A0", "\u2028", "\u3000", "\u0301", "\u094D", "\u0345", "é",    "ß",     "Σ",   "İ",
        "日",   "🚀",  "\u200D", "½",      "Ⅻ",      "\uFFFD", "\uFE0F", "\\",     "/",    "NEAR(", "col:"};
    // A fixed seed makes the generator give the same sequence on every run, so a failing round can
    // be repeated.
    std::mt19937 rng(1234);
    for (int round = 0; round < 3000; ++round) {
        std::string typed;
        // Each text is 1 to 8 pieces long, joined without separators, so pieces also run together
        // into mixed tokens such as NEAR( followed by a quote.
        int length = 1 + static_cast<int>(rng() % 8);
        for (int i = 0; i < length; ++i) typed += pieces[rng() % pieces.size()];
        std::string query = workspace::build_fts_query(typed);
        // An empty result means that nothing searchable was typed; it is not a query that the
        // full-text table could run.
        if (query.empty()) continue;
        auto hits = workspace::query_pages(*db, query);
        ASSERT_TRUE(hits) << "typed " << typed << " built " << query << ": " << hits.error();
    }
}

TEST_F(SearchIndex, at_most_fifty_hits_are_returned) {
    // 51 pages match, one more than may be returned. The set of ids below shows that the 50 hits
    // are 50 different pages and not repeats.
    for (int i = 0; i < 51; ++i) save("p" + std::to_string(i), "Page " + std::to_string(i), "common word");
    auto out = workspace::search_pages(ws(), "common");
    ASSERT_TRUE(out) << out.error();
    EXPECT_EQ(out->size(), 50u);
    std::set<std::string> ids;
    for (const auto& hit : *out) ids.insert(hit.id);
    EXPECT_EQ(ids.size(), 50u);
}

TEST_F(SearchIndex, a_query_with_nothing_searchable_never_opens_the_index) {
    for (const char* query : {"", "!!!", "and or not", "🚀 -- **"}) {
        EXPECT_EQ(search(query), "[]") << query;
        EXPECT_FALSE(std::filesystem::exists(ws() / ".fvindex.db")) << query;
        // The folder itself must not appear either: a search for nothing leaves the disk as it
        // was.
        EXPECT_FALSE(std::filesystem::exists(ws())) << query;
    }
    // The counterpart: a searchable word does need the index, and without a workspace folder that
    // ends in an error instead of an empty list.
    EXPECT_NE(error("search_pages", "{\"path\":" + ws_arg() + ",\"query\":\"x\"}"), "");
}

TEST_F(SearchIndex, a_file_that_is_not_a_database_fails_the_queries_but_not_the_page_writes) {
    std::filesystem::create_directories(ws() / "pages");
    // SQLite recognises a database by its header, which a file full of the letter x does not have,
    // so the first real access is refused.
    write_text(ws() / ".fvindex.db", std::string(4096, 'x'));
    write_text(ws() / "pages" / "p.json", "[]");
    std::string id = "{\"path\":" + ws_arg() + ",\"id\":\"p\"}";
    EXPECT_EQ(error("backlinks", id), "file is not a database");
    EXPECT_EQ(error("search_pages", "{\"path\":" + ws_arg() + ",\"query\":\"x\"}"), "file is not a database");
    // The page file is what the user keeps; the index follows at the next index check.
    EXPECT_EQ(ok("delete_page", id), "null");
    EXPECT_FALSE(std::filesystem::exists(ws() / "pages" / "p.json"));
    EXPECT_EQ(ok("save_page", save_body("p", "T", "x", {}, "[1]")), "null");
    EXPECT_EQ(read_text(ws() / "pages" / "p.json"), "[1]");
    EXPECT_EQ(read_text(ws() / ".fvindex.db"), std::string(4096, 'x')) << "only opening or checking replaces it";
}

TEST_F(SearchIndex, a_save_whose_index_update_fails_keeps_the_new_file_and_the_old_rows) {
    save("A", "Old title", "old words", {"B"});
    // A trigger makes the link step fail after the text was replaced.
    exec(ws(), "CREATE TRIGGER no_links BEFORE INSERT ON links BEGIN SELECT RAISE(ABORT, 'links are frozen'); END;");
    EXPECT_EQ(ok("save_page", save_body("A", "New title", "new words", {"C"}, "[\"new\"]")), "null")
        << "the page is written, so the save succeeds; the index check finds the page stale";
    EXPECT_EQ(read_text(ws() / "pages" / "A.json"), "[\"new\"]") << "the file is written before the index";
    // One page's statements commit together, so the index still describes the previous save.
    EXPECT_EQ(rows(ws(), "SELECT id, title, body FROM pages_fts"), (std::vector<std::string>{"A|Old title|old words"}));
    EXPECT_EQ(rows(ws(), "SELECT src_id, dst_id FROM links"), (std::vector<std::string>{"A|B"}));
    // Without the trigger the same save goes through completely, which shows that the failed
    // attempt left nothing behind that blocks the next one.
    exec(ws(), "DROP TRIGGER no_links;");
    save("A", "New title", "new words", {"C"});
    EXPECT_EQ(rows(ws(), "SELECT id, title, body FROM pages_fts"), (std::vector<std::string>{"A|New title|new words"}));
    EXPECT_EQ(rows(ws(), "SELECT src_id, dst_id FROM links"), (std::vector<std::string>{"A|C"}));
}

TEST_F(SearchIndex, an_index_written_before_the_id_lookup_existed_is_taken_over) {
    std::filesystem::create_directories(ws());
    // The inserts make four rows: two for A, one for B and one without an id. Taking the index
    // over has to keep the later row of A and the row of B, and drop the other two.
    exec(ws(),
         "CREATE VIRTUAL TABLE pages_fts USING fts5(id UNINDEXED, title, body);"
         "CREATE TABLE links (src_id TEXT NOT NULL, dst_id TEXT NOT NULL);"
         "INSERT INTO pages_fts (id, title, body) VALUES ('A', 'Alpha old', 'stale');"
         "INSERT INTO pages_fts (id, title, body) VALUES ('A', 'Alpha', 'first'), ('B', 'Bravo', 'second');"
         "INSERT INTO pages_fts (id, title, body) VALUES (NULL, 'Nobody', 'orphan');"
         "INSERT INTO links VALUES ('A', 'B');");
    // This first command opens the old file and so takes it over; the searches after it already
    // work on the cleaned rows.
    EXPECT_EQ(backlinks("B"), R"([{"id":"A","title":"Alpha","snippet":""}])");
    EXPECT_EQ(search("stale"), "[]") << "an older duplicate of an id is dropped";
    EXPECT_EQ(search("orphan"), "[]") << "so is a row without an id";
    save("A", "Alpha two", "changed");
    EXPECT_EQ(search("first"), "[]") << "the old row of A was replaced, not left beside the new one";
    EXPECT_EQ(rows(ws(), "SELECT id, title FROM pages_fts ORDER BY id"),
              (std::vector<std::string>{"A|Alpha two", "B|Bravo"}));
    EXPECT_EQ(ok("delete_page", "{\"path\":" + ws_arg() + ",\"id\":\"B\"}"), "null");
    EXPECT_EQ(rows(ws(), "SELECT id FROM pages_fts"), (std::vector<std::string>{"A"}));
}

// The full-text table as builds before the prefix index made it; the rest of the schema is the same.
constexpr const char* kTableWithoutPrefixIndex =
    "CREATE VIRTUAL TABLE pages_fts USING fts5(id UNINDEXED, title, body);";

// Asks over a connection of its own. Opening must not add the prefix index by itself, because the
// tests below call this on old tables and expect false. After a failed open or lookup the test is
// marked as failed and the answer is false.
bool has_prefix_index(const std::filesystem::path& workspace) {
    auto db = workspace::IndexDb::open(workspace);
    EXPECT_TRUE(db) << db.error();
    auto has = db ? db->has_prefix_index() : Result<bool>(false);
    EXPECT_TRUE(has) << has.error();
    return has.value_or(false);
}

// Gives the hits as a set, so answers can be compared without regard to their order. A failed
// search marks the test as failed and counts as no hits.
std::set<std::string> hit_ids(const std::filesystem::path& workspace, const std::string& typed) {
    auto hits = workspace::search_pages(workspace, typed);
    EXPECT_TRUE(hits) << hits.error();
    std::set<std::string> ids;
    for (const auto& hit : hits.value_or(std::vector<workspace::SearchHit>{})) ids.insert(hit.id);
    return ids;
}

TEST_F(SearchIndex, a_new_index_answers_one_and_two_letter_prefixes_from_prefix_indexes) {
    save("A", "Alpha", "sea");
    EXPECT_TRUE(has_prefix_index(ws()));
    EXPECT_EQ(search("S"), R"([{"id":"A","title":"Alpha","snippet":"[sea]"}])");
    EXPECT_EQ(search("Se"), R"([{"id":"A","title":"Alpha","snippet":"[sea]"}])");
}

TEST_F(SearchIndex, an_index_without_the_prefix_index_answers_and_gains_it_when_the_workspace_opens) {
    std::filesystem::create_directories(ws());
    // Made before the first save, so the program finds a full-text table already there and goes on
    // using it without a prefix index.
    exec(ws(), kTableWithoutPrefixIndex);
    save("sun", "Sunny", "sea side", {"plan"});
    save("plan", "Plan", "stone steps über", {"sun"});
    save("gone", "Gone", "soon removed");
    EXPECT_EQ(ok("delete_page", "{\"path\":" + ws_arg() + ",\"id\":\"gone\"}"), "null");
    save("late", "Late", "sand");
    ASSERT_FALSE(has_prefix_index(ws()));
    const std::vector<std::string> queries = {"s", "u", "p", "st", "sa", "sunny"};
    std::map<std::string, std::set<std::string>> before;
    for (const auto& q : queries) before[q] = hit_ids(ws(), q);
    // Each page has its own reason to match: "Sunny", "sea" and "side" for sun, "stone" and
    // "steps" for plan, "sand" for late. The deleted page would have matched through "soon".
    EXPECT_EQ(before["s"], (std::set<std::string>{"sun", "plan", "late"})) << "the old table answers as it is";
    // Sets each text row beside the rowid that page_rows holds for its id. The left join keeps a
    // page without such an entry and shows NULL for it, where an inner join would hide the loss.
    const char* all_rows =
        "SELECT f.rowid, f.id, f.title, f.body, r.fts_rowid FROM pages_fts f "
        "LEFT JOIN page_rows r ON r.id = f.id ORDER BY f.rowid";
    auto rows_before = rows(ws(), all_rows);

    EXPECT_EQ(search("s").substr(0, 1), "[") << "searching does not rewrite the table";
    EXPECT_FALSE(has_prefix_index(ws()));
    EXPECT_EQ(ok("check_index", "{\"path\":" + ws_arg() + ",\"thorough\":false}"), R"({"repaired":null,"stale":[]})");
    EXPECT_FALSE(has_prefix_index(ws())) << "the cheap check after saves leaves the table alone";
    EXPECT_EQ(ok("check_index", "{\"path\":" + ws_arg() + ",\"thorough\":true}"), R"({"repaired":null,"stale":[]})");
    EXPECT_TRUE(has_prefix_index(ws()));
    EXPECT_EQ(rows(ws(), all_rows), rows_before) << "every row keeps its rowid, found through the id table";
    for (const auto& q : queries) EXPECT_EQ(hit_ids(ws(), q), before[q]) << q;
    EXPECT_EQ(backlinks("sun"), R"([{"id":"plan","title":"Plan","snippet":""}])");
    // A save and a delete after the rebuild have to find the existing rows through page_rows; a
    // wrong rowid there would leave the old text of sun or the row of plan behind.
    save("sun", "Sunny", "shore");
    EXPECT_EQ(search("sh"), R"([{"id":"sun","title":"Sunny","snippet":"[shore]"}])");
    EXPECT_EQ(ok("delete_page", "{\"path\":" + ws_arg() + ",\"id\":\"plan\"}"), "null");
    EXPECT_EQ(hit_ids(ws(), "s"), (std::set<std::string>{"sun", "late"}));
    // Nothing whose name starts this way may be left in the schema once the table has been
    // swapped.
    EXPECT_EQ(rows(ws(), "SELECT count(*) FROM sqlite_master WHERE name LIKE 'pages_fts_next%'"),
              (std::vector<std::string>{"0"}));
}

TEST_F(SearchIndex, the_prefix_index_is_added_only_up_to_the_page_limit_and_only_once) {
    struct Case {
        const char* name;
        bool old_table;
        int pages;
        std::int64_t limit;
        bool added;
    };
    // The limit is inclusive: 3 pages against a limit of 2 are left alone, 3 against 3 are
    // rebuilt, and an empty table passes even a limit of 0. The last case is well under its limit,
    // yet reports false because there is nothing to add.
    const std::vector<Case> cases = {
        {"more pages than the limit", true, 3, 2, false},
        {"as many pages as the limit", true, 3, 3, true},
        {"an empty old table", true, 0, 0, true},
        {"a table that has it already", false, 3, 10, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(ws());
        std::filesystem::create_directories(ws());
        if (c.old_table) exec(ws(), kTableWithoutPrefixIndex);
        for (int i = 0; i < c.pages; ++i) save("p" + std::to_string(i), "Page", "sample " + std::to_string(i));
        auto db = workspace::IndexDb::open(ws());
        ASSERT_TRUE(db) << db.error();
        auto added = db->add_prefix_index(c.limit);
        ASSERT_TRUE(added) << added.error();
        EXPECT_EQ(*added, c.added);
        // The index is there afterwards if it was just added or if the table was created with it;
        // only the first case ends without one.
        EXPECT_EQ(*db->has_prefix_index(), c.added || !c.old_table);
        // Every page's body starts with "sample", so the search finds all of them whether or not
        // the table was rebuilt.
        EXPECT_EQ(hit_ids(ws(), "s").size(), static_cast<size_t>(c.pages));
    }
}

TEST_F(SearchIndex, a_prefix_index_that_does_not_fit_on_the_disk_leaves_the_old_table_answering) {
    SmallDisk disk(m_dir / "small", 320 * 1024);
    FV_SKIP_UNLESS_MOUNTED(disk);
    std::filesystem::path small = m_dir / "small" / "ws";
    std::filesystem::create_directories(small);
    exec(small, kTableWithoutPrefixIndex);
    // Pages until the index takes almost half the disk: a second copy of its text and the journal
    // of the swap cannot both fit beside it.
    std::string words;
    // 7919 shares no factor with 100000, so the 300 numbers all differ; i = 13 gives 102947 and so
    // the word "s2947". Different words make the index grow with real terms, and the leading "s"
    // lets one search match every page.
    for (int i = 0; i < 300; ++i) words += "s" + std::to_string(i * 7919 % 100000) + " ";
    size_t pages = 0;
    while (std::filesystem::file_size(small / ".fvindex.db") < 150 * 1024) {
        std::string id = "p" + std::to_string(pages++);
        // The body is written out by hand because this workspace lies on the small disk and not at
        // ws().
        ASSERT_EQ(ok("save_page", "{\"path\":" + fv::test::quoted(small.string()) + ",\"id\":" + fv::test::quoted(id) +
                                      ",\"content\":\"[]\",\"title\":\"Page\",\"text\":" + fv::test::quoted(words) +
                                      ",\"links\":[]}"),
                  "null");
    }
    auto rows_before = rows(small, "SELECT rowid, id FROM pages_fts ORDER BY rowid");
    std::string body = "{\"path\":" + fv::test::quoted(small.string()) + ",\"thorough\":true}";
    auto check = call("check_index", body);
    ASSERT_TRUE(check) << check.error();
    // The 17 characters end at the comma after null, so the list of stale pages that follows is
    // not compared.
    EXPECT_EQ(check->body.substr(0, 17), R"({"repaired":null,)") << "nothing was damaged";
    EXPECT_FALSE(has_prefix_index(small));
    EXPECT_EQ(rows(small, "SELECT rowid, id FROM pages_fts ORDER BY rowid"), rows_before);
    // The number of pages depends on how fast the file grew, so the expected count is capped at
    // the hit limit.
    EXPECT_EQ(hit_ids(small, "s").size(), std::min<size_t>(pages, workspace::kMaxSearchHits));
    EXPECT_EQ(rows(small, "PRAGMA integrity_check"), (std::vector<std::string>{"ok"}));
}

TEST_F(SearchIndex, the_schema_keeps_the_described_tables_and_the_default_journal) {
    save("A", "Alpha", "text", {"B"});
    EXPECT_EQ(rows(ws(), "SELECT name FROM pragma_table_info('pages_fts')"),
              (std::vector<std::string>{"id", "title", "body"}));
    EXPECT_EQ(rows(ws(), "SELECT name FROM pragma_table_info('links')"),
              (std::vector<std::string>{"src_id", "dst_id"}));
    // "delete" is SQLite's default mode, in which the rollback journal is removed after each
    // transaction, so the index stays a single file between writes.
    EXPECT_EQ(rows(ws(), "PRAGMA journal_mode"), (std::vector<std::string>{"delete"}));
    EXPECT_FALSE(std::filesystem::exists(ws() / ".fvindex.db-wal"));
}

}  // namespace
}  // namespace fv::test
