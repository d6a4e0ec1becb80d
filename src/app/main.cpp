#include <cstdio>
int main() { std::puts("upshot"); return 0; }
