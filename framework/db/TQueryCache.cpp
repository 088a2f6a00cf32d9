/*
 * Holds the single cache instance; QueryCache gives null before CreateQueryCache and after
 * FreeQueryCache.
 */
#include "framework/db/TQueryCache.h"

namespace {
std::unique_ptr<TQueryCache> g_queryCache;
}

void CreateQueryCache() {
    g_queryCache = std::make_unique<TQueryCache>();
}

void FreeQueryCache() {
    g_queryCache.reset();
}

TQueryCache* QueryCache() {
    return g_queryCache.get();
}
