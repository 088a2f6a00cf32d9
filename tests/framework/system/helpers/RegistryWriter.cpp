// Writes values into the registry of TOVAN_MACHINE_ROOT from several threads
// at once, for the test that two processes writing together lose nothing.
//   test_registry_writer <tag> <threads> <count>
// Thread t writes <count> values into a key of its own and as many into a
// key that every thread of every process shares.
#include "framework/system/T_RegWin.h"

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <tag> <threads> <count>\n", argv[0]);
        return 2;
    }
    const std::string tag = argv[1];
    const int threads = std::stoi(argv[2]);
    const int count = std::stoi(argv[3]);
    std::vector<std::thread> workers;
    bool failed = false;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            const std::string who = tag + "_" + std::to_string(t);
            try {
                for (int i = 0; i < count; ++i) {
                    T_RegWin::ValIntSet("HKEY_LOCAL_MACHINE\\SOFTWARE\\Load\\" + who + "\\V" + std::to_string(i), i);
                    T_RegWin::ValStrSet("HKEY_LOCAL_MACHINE\\SOFTWARE\\Load\\Shared\\" + who + "_" + std::to_string(i),
                                        who);
                }
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s: %s\n", who.c_str(), e.what());
                failed = true;
            }
        });
    for (auto& w : workers)
        w.join();
    return failed ? 1 : 0;
}
