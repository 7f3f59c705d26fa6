// Program entry of Tavu.
#include <cstdio>

int main(int, char**)
{
    std::fprintf(stderr, "Tavu 5.4: the editor window is not available yet.\n");
    return 0;
}
