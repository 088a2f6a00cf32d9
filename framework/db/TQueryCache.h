#pragma once
// The query helpers' cache, created at start-up and freed at the end. Nothing
// in this program fills, reads or locks it.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TQueryCache {
public:
    std::unique_ptr<std::vector<std::string>> CheckCache; // never created here
    std::mutex cfCS;
};

void CreateQueryCache();
void FreeQueryCache();
TQueryCache* QueryCache();
