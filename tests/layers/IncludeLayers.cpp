#include "tests/layers/IncludeLayers.h"

#include "tests/layers/IncludeScanner.h"
#include "tests/support/FileBytes.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>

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
// rank in it (none for a file at the group's top or in a folder not listed).
struct Place {
    const Group* group = nullptr;
    std::optional<size_t> rank;
    bool listed = true;
};

std::optional<Place> PlaceOf(const fs::path& relative) {
    auto part = relative.begin();
    if (part == relative.end()) return std::nullopt;
    for (const Group& group : kGroups) {
        if (*part != group.top) continue;
        Place place{&group, std::nullopt, true};
        if (++part != relative.end() && std::next(part) != relative.end()) {
            place.listed = false;
            for (size_t i = 0; i < group.folders.size(); ++i)
                if (*part == group.folders[i]) place = {&group, i, true};
        }
        return place;
    }
    return std::nullopt;
}

bool IsSource(const fs::path& file) {
    static const std::array<const char*, 10> kExtensions{".h",  ".hpp", ".hh", ".hxx", ".cpp",
                                                         ".cc", ".cxx", ".c",  ".inl", ".ipp"};
    return std::find(kExtensions.begin(), kExtensions.end(), file.extension()) != kExtensions.end();
}

// The included file relative to the source root: a quoted name is looked up
// beside the including file first, as the compiler does; a relative name
// that leads nowhere is judged by where it points from the file. The source
// root is taken for the only include folder, as the build sets it (the
// compiler's own folders hold none of ours).
fs::path Resolve(const fs::path& root, const fs::path& file, bool quoted, const std::string& name) {
    const fs::path beside = (file.parent_path() / name).lexically_normal().lexically_relative(root);
    const fs::path fromRoot = fs::path(name).lexically_normal();
    if (quoted && fs::exists(root / beside)) return beside;
    if (!quoted || fs::exists(root / fromRoot) || !name.starts_with(".")) return fromRoot;
    return beside;
}

// Where a path under the root really leads, relative to the real root:
// through symbolic links, and from an absolute name.
fs::path RealPlace(const fs::path& root, const fs::path& realRoot, const fs::path& relative) {
    std::error_code error;
    const fs::path real = fs::weakly_canonical(root / relative, error);
    return error ? relative : real.lexically_relative(realRoot);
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
    const fs::path root = fs::path(sourceRoot).lexically_normal();
    const fs::path realRoot = fs::weakly_canonical(root);
    // The groups' sources, then any other file an include of them reaches.
    // A symbolic link is judged by where it leads, as an include of it is.
    std::vector<fs::path> files;
    for (const Group& group : kGroups) {
        if (!fs::is_directory(root / group.top)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / group.top))
            if (!entry.is_symlink() && entry.is_regular_file() && IsSource(entry.path()))
                files.push_back(entry.path().lexically_relative(root));
    }
    std::vector<std::string> found;
    for (size_t n = 0; n < files.size(); ++n) {
        const fs::path file = files[n];
        const Place from = *PlaceOf(file);
        if (!from.listed)
            found.push_back(file.string() + ": folder not in the layer list (tests/layers/IncludeLayers.cpp)");
        for (const Directive& directive : IncludeDirectives(testsupport::ReadBytes((root / file).string()))) {
            const std::string at = file.string() + ":" + std::to_string(directive.line) + " includes ";
            const std::string& operand = directive.operand;
            const size_t close = operand.find(operand.starts_with('<') ? '>' : '"', 1);
            if (!(operand.starts_with('<') || operand.starts_with('"')) || close == std::string::npos) {
                found.push_back(at + operand + ": include by macro cannot be judged");
                continue;
            }
            const fs::path target =
                RealPlace(root, realRoot, Resolve(root, root / file, operand[0] == '"', operand.substr(1, close - 1)));
            const auto to = PlaceOf(target);
            if (!to) continue;
            if (!IsSource(target) && fs::is_regular_file(root / target) &&
                std::find(files.begin(), files.end(), target) == files.end())
                files.push_back(target);
            if (const auto why = Judge(from, *to)) found.push_back(at + target.string() + ": " + *why);
        }
    }
    return found;
}

} // namespace layers
