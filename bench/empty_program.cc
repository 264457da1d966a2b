// Does nothing: its peak memory is what any C++ program of this build costs.
int main() { return 0; }
