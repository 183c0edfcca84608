// Built from every object of core and nothing of the window toolkit: that
// it links is the check that core holds no widget and calls none. It is not
// run.
int main() { return 0; }
