#include "tests/layers/IncludeLayers.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>

namespace fs = std::filesystem;

namespace layers {

namespace {

struct Group {
    const char* top;
    std::vector<std::string> folders; // lowest first
};

const std::array<Group, 2> kGroups{{
    {"framework",
     {"text", "platform", "log", "system", "params", "steps", "archive", "http", "db", "timers", "units", "help", "qt",
      "controls", "dialogs"}},
    {"converter", {"servers", "role", "run", "ui"}},
}};

// Where a source file or an included one lies: its group and the folder's
// rank in it (none for a file at the group's top).
struct Place {
    const Group* group = nullptr;
    std::optional<size_t> rank;
};

std::optional<Place> PlaceOf(const fs::path& relative) {
    auto part = relative.begin();
    if (part == relative.end()) return std::nullopt;
    for (const Group& group : kGroups) {
        if (*part != group.top) continue;
        Place place{&group, std::nullopt};
        if (++part != relative.end() && std::next(part) != relative.end())
            for (size_t i = 0; i < group.folders.size(); ++i)
                if (*part == group.folders[i]) place.rank = i;
        return place;
    }
    return std::nullopt;
}

// The included file relative to the source root: a quoted name is looked up
// beside the including file first, as the compiler does; a relative name
// that leads nowhere is judged by where it points from the file.
fs::path Resolve(const fs::path& root, const fs::path& file, bool quoted, const std::string& name) {
    const fs::path beside = (file.parent_path() / name).lexically_normal().lexically_relative(root);
    const fs::path fromRoot = fs::path(name).lexically_normal();
    if (quoted && fs::exists(root / beside)) return beside;
    if (!quoted || fs::exists(root / fromRoot) || !name.starts_with(".")) return fromRoot;
    return beside;
}

std::optional<std::string> Judge(const Place& from, const Place& to) {
    if (from.group != to.group)
        return std::string(from.group->top) == "framework"
                   ? std::optional<std::string>("the framework lies below the converter")
                   : std::nullopt;
    if (from.rank && to.rank && *to.rank > *from.rank)
        return std::string("a layer above ") + from.group->top + "/" + from.group->folders[*from.rank] + "/";
    return std::nullopt;
}

} // namespace

std::vector<std::string> Violations(const std::string& sourceRoot) {
    static const std::regex kInclude(R"(^\s*#\s*include\s*([<"])([^">]+)[">])");
    const fs::path root = fs::path(sourceRoot).lexically_normal();
    std::vector<std::string> found;
    for (const Group& group : kGroups) {
        if (!fs::is_directory(root / group.top)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / group.top)) {
            if (!entry.is_regular_file()) continue;
            const fs::path file = entry.path().lexically_normal();
            const auto from = PlaceOf(file.lexically_relative(root));
            std::ifstream in(file);
            std::string line;
            while (from && std::getline(in, line)) {
                std::smatch m;
                if (!std::regex_search(line, m, kInclude)) continue;
                const fs::path target = Resolve(root, file, m[1] == "\"", m[2]);
                const auto to = PlaceOf(target);
                if (!to) continue;
                if (const auto why = Judge(*from, *to))
                    found.push_back(file.lexically_relative(root).string() + " includes " + target.string() + ": " +
                                    *why);
            }
        }
    }
    return found;
}

} // namespace layers
