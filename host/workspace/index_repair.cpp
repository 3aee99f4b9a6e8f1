#include "workspace/index_repair.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "common/files.h"
#include "workspace/index_db.h"
#include "workspace/paths.h"
#include "workspace/search_index.h"
#include "workspace/statement.h"

namespace fv::workspace {

namespace {

constexpr std::string_view kPageSuffix = ".json";

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

// Page id → stamp of its file, for every regular page file. A missing "pages" folder has none.
Result<std::unordered_map<std::string, PageStamp>> page_files(const std::filesystem::path& workspace) {
    std::unordered_map<std::string, PageStamp> found;
    std::unique_ptr<DIR, DirCloser> dir(opendir((workspace / "pages").c_str()));
    if (!dir) {
        if (errno == ENOENT) return found;
        return fail(files::os_error(errno));
    }
    while (dirent* entry = readdir(dir.get())) {
        std::string_view name = entry->d_name;
        if (name.size() <= kPageSuffix.size() || !name.ends_with(kPageSuffix)) continue;
        std::string_view id = name.substr(0, name.size() - kPageSuffix.size());
        if (!is_valid_page_id(id)) continue;
        struct stat st {};
        if (fstatat(dirfd(dir.get()), entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
        found.emplace(id, PageStamp{static_cast<std::int64_t>(st.st_size),
                                    static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec});
    }
    return found;
}

// Every id the index holds anything for, with its stamp when it has one.
Result<std::unordered_map<std::string, std::optional<PageStamp>>> indexed_pages(IndexDb& db) {
    std::unordered_map<std::string, std::optional<PageStamp>> indexed;
    auto select = TRY(Statement::create(db.handle(),
                                        "SELECT id, NULL, NULL FROM page_rows UNION ALL "
                                        "SELECT DISTINCT src_id, NULL, NULL FROM links UNION ALL "
                                        "SELECT id, size, mtime_ns FROM page_stamps"));
    for (;;) {
        auto row = TRY(select.step());
        if (!row) break;
        auto& slot = indexed[select.text(0)];
        if (!select.is_null(1)) {
            slot = PageStamp{select.integer(1), select.integer(2)};
        }
    }
    return indexed;
}

Status remove_pages(IndexDb& db, const std::vector<std::string>& ids) {
    if (ids.empty()) return {};
    TRY(db.exec("SAVEPOINT fv_check"));
    for (const auto& id : ids) {
        if (auto ok = remove_page(db, id); !ok) {
            db.exec("ROLLBACK TO fv_check; RELEASE fv_check");
            return ok;
        }
    }
    return db.exec("RELEASE fv_check");
}

// An index from before the prefix indexes gets them when a workspace opens, while that stays quick;
// a larger one keeps answering without it. Failing to add it is no reason to fail the check.
Status add_prefix_index(IndexDb& db, IndexCheckDepth depth) {
    if (depth != IndexCheckDepth::Thorough) return {};
    auto added = db.add_prefix_index(kPrefixUpgradeMaxPages);
    if (added) return {};
    if (db.last_failure_is_damage()) return std::unexpected(added.error());
    std::cerr << "index: " << added.error() << ": kept the index without its prefix indexes\n";
    return {};
}

// The check proper; a failure that says the file is damaged is told apart so the caller can rebuild.
Result<IndexCheck> compare(IndexDb& db, const std::filesystem::path& workspace) {
    IndexCheck check;
    check.repaired = TRY(db.take_repair_note());

    auto files = TRY(page_files(workspace));
    auto indexed = TRY(indexed_pages(db));

    std::vector<std::string> gone;
    for (const auto& [id, stamp] : indexed) {
        if (!files.contains(id)) gone.push_back(id);
    }
    for (const auto& [id, stamp] : files) {
        auto known = indexed.find(id);
        if (known == indexed.end() || known->second != stamp) check.stale.push_back(id);
    }
    std::sort(check.stale.begin(), check.stale.end());
    std::sort(gone.begin(), gone.end());
    TRY(remove_pages(db, gone));
    return check;
}

// The thorough check's verdict on an open index: the library's first complaint, or none.
Result<std::optional<std::string>> thorough_verdict(IndexDb& db) {
    auto checked = db.quick_check();
    if (!checked && !db.last_failure_is_damage()) return std::unexpected(checked.error());
    if (!checked) return std::optional<std::string>(checked.error());
    if (*checked) return checked;
    auto pages = Statement::create(db.handle(), "SELECT count(*) FROM page_rows");
    if (!pages) return std::unexpected(pages.error());
    auto row = pages->step();
    if (!row) {
        if (db.last_failure_is_damage()) return std::optional<std::string>(row.error());
        return std::unexpected(row.error());
    }
    const bool full_text = *row && pages->integer(0) <= kFullTextCheckMaxPages;
    pages->reset();
    return db.tables_check(full_text ? IndexDb::TablesCheck::WithFullText : IndexDb::TablesCheck::Lookup);
}

}  // namespace

Result<IndexCheck> check_index(const std::filesystem::path& workspace, IndexCheckDepth depth) {
    std::string damage;
    {
        auto opened = IndexDb::open_repairing(workspace);
        if (!opened) {
            IndexCheck check;
            check.unavailable = opened.error();
            return check;
        }
        auto& db = *opened;
        std::optional<std::string> verdict;
        if (depth == IndexCheckDepth::Thorough) verdict = TRY(thorough_verdict(db));
        if (verdict) {
            damage = std::move(*verdict);
        } else {
            auto upgraded = add_prefix_index(db, depth);
            auto check = upgraded ? compare(db, workspace) : std::unexpected(upgraded.error());
            if (check || !db.last_failure_is_damage()) return check;
            damage = check.error();
        }
    }
    auto fresh = TRY(IndexDb::rebuild(workspace, damage));
    return compare(fresh, workspace);
}

Result<bool> reindex_page(const std::filesystem::path& workspace, const PageIndexing& page) {
    TRY(check_page_id(page.id));
    std::filesystem::path file = page_file(workspace, page.id);
    // The stamp is taken before the file is read: if the file changes in between, the stamp is
    // older than the rows and the next check lists the page again, which costs one more pass.
    auto stamp = stamp_of(file);
    if (!stamp) return false;
    auto stored = files::read_file(file);
    if (!stored || *stored != page.content) return false;
    auto db = TRY(IndexDb::open(workspace));
    TRY(index_page(db, page.id, page.title, page.text, page.links, stamp));
    return true;
}

}  // namespace fv::workspace
