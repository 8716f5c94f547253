// Proves that the Windows leg really runs programs: it prints a marker and
// exits with the status given as its argument. A runner that lets the
// failing run pass, or shows no marker, is broken (wine without its 32-bit
// part exits 0 and prints nothing).
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    int status = argc > 1 ? std::atoi(argv[1]) : 0;
    std::printf("runner-check ran with %d bits, exiting %d\n", static_cast<int>(sizeof(void*) * 8),
                status);
    return status;
}
