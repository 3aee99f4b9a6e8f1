/*
 * Turns a seed into a complete workspace on disk. Vocabulary maps uniform random numbers to ranked
 * words, PageGenerator strings those words into sentences, paragraphs, links and JSON blocks, and
 * build_workspace stores each page as a file and as index rows before it saves the manifest. Ids,
 * titles, text, links and block ids come from one random stream inside the generator, so the order
 * of calls shapes the output: a page depends on what was generated before it.
 */
#pragma once

// Builds benchmark workspaces: pages of English-like prose whose word frequencies follow Zipf's
// law, page sizes spread over two orders of magnitude, and links between pages (a few hub pages
// that many pages link to, the rest linked at random, so a typical page's number of backlinks does
// not depend on the size of the workspace).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/json.h"
#include "workspace/index_db.h"
#include "workspace/paths.h"
#include "workspace/search_index.h"
#include "workspace/workspace.h"

namespace fv::bench {

class Vocabulary {
  public:
    // The table of common words takes the first ranks and the made-up words follow. This generator
    // is separate from the one for pages, so workspaces with different page seeds can share one
    // vocabulary.
    explicit Vocabulary(size_t tail_words = 40000, uint64_t seed = 7) {
        static const char* kCommon[] = {
            "the",       "of",         "and",       "to",       "a",        "in",        "is",        "that",
            "for",       "it",         "as",        "with",     "be",       "on",        "not",       "this",
            "by",        "are",        "or",        "from",     "at",       "which",     "an",        "can",
            "have",      "we",         "all",       "will",     "you",      "one",       "when",      "there",
            "more",      "if",         "new",       "each",     "use",      "other",     "data",      "time",
            "page",      "team",       "project",   "system",   "user",     "file",      "work",      "should",
            "plan",      "before",     "after",     "release",  "review",   "meeting",   "customer",  "report",
            "version",   "change",     "design",    "server",   "client",   "build",     "test",      "setup",
            "guide",     "notes",      "question",  "answer",   "issue",    "status",    "deadline",  "budget",
            "schedule",  "draft",      "document",  "update",   "feature",  "support",   "service",   "network",
            "storage",   "search",     "index",     "link",     "process",  "policy",    "security",  "account",
            "access",    "window",     "editor",    "section",  "table",    "image",     "chart",     "diagram",
            "summary",   "decision",   "action",    "owner",    "quarter",  "month",     "week",      "today",
            "tomorrow",  "problem",    "solution",  "idea",     "goal",     "result",    "measure",   "improve",
            "reduce",    "increase",   "important", "simple",   "quick",    "large",     "small",     "first",
            "last",      "next",       "previous",  "current",  "planning", "platform",  "product",   "market",
            "sales",     "contract",   "invoice",   "payment",  "travel",   "office",    "remote",    "hiring",
            "interview", "onboarding", "training",  "workshop", "roadmap",  "milestone", "database",  "backup",
            "restore",   "archive",    "export",    "import",   "markdown", "folder",    "workspace", "über",
            "café",      "naïve",      "résumé",    "straße",   "garçon",   "µs",        "日本",      "東京",
            "σοφία",     "λόγος"};
        for (const char* word : kCommon) m_words.emplace_back(word);
        static const char* kSyllables[] = {"ka", "lo", "mi", "ne", "ro", "ta", "vi", "sa", "de", "po", "ru", "fe",
                                           "li", "mo", "za", "ge", "bi", "tu", "ha", "ni", "qu", "el", "an", "or",
                                           "is", "ul", "en", "ar", "ex", "in", "on", "st", "pr", "tr", "gl", "br"};
        std::mt19937_64 rng(seed);
        // Each made-up word joins two to four syllables. Repeats are kept, so one spelling can
        // hold several ranks and size() counts ranks, not distinct spellings.
        while (m_words.size() < std::size(kCommon) + tail_words) {
            int n = 2 + static_cast<int>(rng() % 3);
            std::string word;
            for (int i = 0; i < n; ++i) word += kSyllables[rng() % std::size(kSyllables)];
            m_words.push_back(word);
        }
        // Zipf's law with exponent 1: the word of rank r is used with weight 1 / r.
        double sum = 0;
        m_cdf.reserve(m_words.size());
        // Running totals of the weights. Three words would give 1, 1.5 and 1.833, which the
        // division by the sum turns into 0.545, 0.818 and 1. With the default size the sum is
        // about 11.2, so rank 0 gets roughly one pick in eleven.
        for (size_t r = 0; r < m_words.size(); ++r) m_cdf.push_back(sum += 1.0 / static_cast<double>(r + 1));
        for (auto& c : m_cdf) c /= sum;
    }

    // Inverts the cumulative table by binary search: the first entry not below u is the chosen
    // rank. With the three-word table above, u = 0.6 skips 0.545 and lands on rank 1. The
    // reference points into this object and lives as long as it does.
    const std::string& pick(std::mt19937_64& rng) const {
        double u = std::uniform_real_distribution<double>(0, 1)(rng);
        size_t i = static_cast<size_t>(std::lower_bound(m_cdf.begin(), m_cdf.end(), u) - m_cdf.begin());
        return m_words[std::min(i, m_words.size() - 1)];
    }

    // Ranks start at 0 for the most frequent word. There is no bounds check, so rank must be below
    // size().
    const std::string& at_rank(size_t rank) const { return m_words[rank]; }
    size_t size() const { return m_words.size(); }

  private:
    std::vector<std::string> m_words;
    std::vector<double> m_cdf;
};

struct Page {
    std::string id;
    std::string title;
    // Paragraph prose only, joined by newlines; the title and any "See also" blocks are left out.
    std::string text;
    // Target page ids. Targets are drawn independently, so a page can list the same target twice
    // or link to itself.
    std::vector<std::string> links;
    std::string content;  // the page document as the interface would save it
};

// Builds a random id in the form of a version 4 UUID, with the version digit 4 and the variant
// digit a fixed. The 36 characters and the terminator fit in the buffer. Each call takes two
// numbers from rng.
inline std::string page_id(std::mt19937_64& rng) {
    char buffer[40];
    uint64_t a = rng(), b = rng();
    std::snprintf(buffer, sizeof buffer, "%08x-%04x-4%03x-a%03x-%012llx", static_cast<unsigned>(a >> 32),
                  static_cast<unsigned>((a >> 16) & 0xffff), static_cast<unsigned>(a & 0xfff),
                  static_cast<unsigned>(b >> 52), static_cast<unsigned long long>(b & 0xffffffffffffull));
    return buffer;
}

class PageGenerator {
  public:
    // The vocabulary is held by reference and must outlive the generator. All ids are drawn up
    // front so that a page can link to one that has not been made yet.
    PageGenerator(const Vocabulary& words, size_t page_count, uint64_t seed) : m_words(words), m_rng(seed) {
        m_ids.reserve(page_count);
        for (size_t i = 0; i < page_count; ++i) m_ids.push_back(page_id(m_rng));
    }

    const std::vector<std::string>& ids() const { return m_ids; }
    // The first kHubs entries of ids() are the hub pages.
    static constexpr size_t kHubs = 10;

    std::string sentence() {
        std::uniform_int_distribution<int> length(5, 20);
        int n = length(m_rng);
        std::string out;
        for (int i = 0; i < n; ++i) {
            std::string word = m_words.pick(m_rng);
            // Only ASCII letters are capitalised. A word such as "über" starts with a multi-byte
            // UTF-8 sequence, which changing a single byte would break.
            if (i == 0 && !word.empty() && word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 32);
            if (i > 0) out += (m_rng() % 12 == 0) ? ", " : " ";
            out += word;
        }
        return out + ".";
    }

    // A page of about `chars` characters of prose; 0 picks a size from a log-normal spread
    // (median 1,500 characters, from under 100 to tens of thousands).
    Page make(size_t index, size_t chars = 0) {
        if (chars == 0) {
            // The logarithm of the median is the mean of the underlying normal. One deviation of
            // 0.9 is a factor of about 2.46, so some two thirds of pages aim for 610 to 3,690
            // characters.
            std::lognormal_distribution<double> size(std::log(1500.0), 0.9);
            chars = static_cast<size_t>(std::clamp(size(m_rng), 80.0, 80000.0));
        }
        Page page;
        page.id = m_ids[index];
        int title_words = 1 + static_cast<int>(m_rng() % 4);
        for (int i = 0; i < title_words; ++i) {
            std::string word = m_words.pick(m_rng);
            if (!word.empty() && word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 32);
            page.title += (i ? " " : "") + word;
        }
        // Hubs are linked from one page in twenty; other links point anywhere.
        if (index >= kHubs && m_rng() % 20 == 0) page.links.push_back(m_ids[m_rng() % kHubs]);
        // Zero to seven links, 3.5 on average, which is also the average number of backlinks of a
        // non-hub page. Without pages beyond the hubs the count stays 0, which avoids a modulo by
        // zero below.
        int random_links = m_ids.size() > kHubs ? static_cast<int>(m_rng() % 8) : 0;
        for (int i = 0; i < random_links; ++i) page.links.push_back(m_ids[kHubs + m_rng() % (m_ids.size() - kHubs)]);

        json::Writer doc(json::Writer::Style::Compact);
        doc.begin_array();
        block(doc, "heading", page.title, {});
        // Shared by both loops below, so every link is written once and in order: one per
        // paragraph, then the leftovers in blocks of their own when a short page runs out of
        // paragraphs.
        size_t link_at = 0;
        // The size is checked between paragraphs and counted in bytes, so a page ends with the
        // paragraph that reaches the target and usually runs somewhat past it.
        while (page.text.size() < chars) {
            std::string paragraph;
            int sentences = 2 + static_cast<int>(m_rng() % 5);
            for (int i = 0; i < sentences; ++i) paragraph += (i ? " " : "") + sentence();
            std::vector<std::string> inline_links;
            if (link_at < page.links.size()) inline_links.push_back(page.links[link_at++]);
            block(doc, "paragraph", paragraph, inline_links);
            page.text += (page.text.empty() ? "" : "\n") + paragraph;
        }
        while (link_at < page.links.size()) block(doc, "paragraph", "See also", {page.links[link_at++]});
        doc.end_array();
        page.content = doc.take();
        return page;
    }

  private:
    // Appends one block: a text run, then a pageLink item per target, with empty props and
    // children. The caller must have the outer array open.
    void block(json::Writer& doc, const char* type, const std::string& text, const std::vector<std::string>& links) {
        doc.begin_object();
        doc.key("id");
        // Block ids advance the same stream as the prose, so adding or removing a block changes
        // everything generated after it.
        doc.string(page_id(m_rng));
        doc.key("type");
        doc.string(type);
        doc.key("props");
        doc.begin_object();
        doc.end_object();
        doc.key("content");
        doc.begin_array();
        doc.begin_object();
        doc.key("type");
        doc.string("text");
        doc.key("text");
        doc.string(text);
        doc.key("styles");
        doc.begin_object();
        doc.end_object();
        doc.end_object();
        for (const auto& target : links) {
            doc.begin_object();
            doc.key("type");
            doc.string("pageLink");
            doc.key("props");
            doc.begin_object();
            doc.key("pageId");
            doc.string(target);
            doc.end_object();
            doc.end_object();
        }
        doc.end_array();
        doc.key("children");
        doc.begin_array();
        doc.end_array();
        doc.end_object();
    }

    const Vocabulary& m_words;
    std::mt19937_64 m_rng;
    std::vector<std::string> m_ids;
};

// Writes `count` pages into a fresh workspace: page files as `save_page` writes them and index
// rows through the same indexing code, batched in large transactions so that building 50,000
// pages takes seconds rather than the minutes that one fsync'ed save per page would.
inline std::vector<std::string> build_workspace(const std::filesystem::path& path, const Vocabulary& words,
                                                size_t count, uint64_t seed) {
    // Whatever exists at path is deleted first, so it must name a directory that can be thrown
    // away.
    std::filesystem::remove_all(path);
    if (auto ok = workspace::open_workspace(path); !ok) {
        std::fprintf(stderr, "open_workspace: %s\n", ok.error().c_str());
        std::exit(1);
    }
    PageGenerator generator(words, count, seed);
    auto db = workspace::IndexDb::open(path);
    if (!db) {
        std::fprintf(stderr, "index: %s\n", db.error().c_str());
        std::exit(1);
    }
    workspace::Manifest manifest;
    db->exec("BEGIN");
    for (size_t i = 0; i < count; ++i) {
        Page page = generator.make(i);
        files::write_file(workspace::page_file(path, page.id), page.content);
        // The stamp is taken from the file, so the page has to be written before it is indexed.
        auto stamp = workspace::stamp_of(workspace::page_file(path, page.id));
        if (auto ok = workspace::index_page(*db, page.id, page.title, page.text, page.links, stamp); !ok) {
            std::fprintf(stderr, "index_page: %s\n", ok.error().c_str());
            std::exit(1);
        }
        // Commits after every 5,000th page. With 12,000 pages that happens at i = 4999 and 9999,
        // and the COMMIT after the loop stores the last 2,000.
        if (i % 5000 == 4999) {
            db->exec("COMMIT");
            db->exec("BEGIN");
        }
        manifest.pages.push_back({page.id, page.title});
    }
    db->exec("COMMIT");
    workspace::save_manifest(path, manifest);
    // Ids are in page order, so entry i is the page built in step i and the hubs come first.
    return generator.ids();
}

}  // namespace fv::bench
