#include <cstdio>

// The example host plays the application: it configures the library, brings the framework
// up, walks the main road and takes everything down again.
int main() {
    std::puts("tbs-host");
    return 0;
}
