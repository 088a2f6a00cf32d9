#pragma once
// Runs a program to its end and collects what it printed (stdout and stderr
// together): the tools and helpers that the tests start.
#include <string>
#include <vector>

struct ToolResult {
    int status = -1; // exit code, 128 + signal when killed
    std::string output;
};

// argv[0] is a path; the child inherits our environment.
ToolResult RunTool(const std::vector<std::string>& argv);
