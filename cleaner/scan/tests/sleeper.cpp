// Stands in for a running virus in the memory-phase tests: it only waits.
#include <windows.h>

int main() {
    Sleep(120000);
    return 0;
}
