#pragma once
// The layering of the sources: each folder of the framework and of the
// converter may include only folders listed before it in its group (and
// anything outside its group), and nothing in the framework may include the
// converter. Includes are read however they are spelled: quoted or in angle
// brackets, relative to the file or to the source root, with any spacing
// around "#" and "include".
#include <string>
#include <vector>

namespace layers {

// One include that runs up the layers: "<file> includes <target>: <why>".
std::vector<std::string> Violations(const std::string& sourceRoot);

} // namespace layers
