#pragma once
// The layering of the sources: each folder of the framework and of the
// converter may include only folders listed before it in its group (and
// anything outside its group), and nothing in the framework may include the
// converter. The groups' C/C++ sources are read, and any other file they
// include; an include is found however it is spelled (IncludeScanner.h) and
// judged by the file it reaches: quoted or in angle brackets, relative to the
// file or to the source root, absolute, or through a symbolic link. A source
// in a folder missing from the list, and an include by macro, cannot be
// judged and are reported too.
#include <string>
#include <vector>

namespace layers {

// "<file>:<line> includes <target>: <why>", or "<file>: folder not in the
// layer list ...".
std::vector<std::string> Violations(const std::string& sourceRoot);

} // namespace layers
