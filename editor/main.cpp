#include <cstdio>

// The standalone terrain editor's shell comes with its own work; the program already builds.
int main(int argc, char** argv)
{
    std::puts("Ordwright");
    return 0;
}
