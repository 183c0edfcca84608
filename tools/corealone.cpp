// Built from every object of core (jxc_core_alone), or of the GUI-free rules
// on it (jxc_rules_alone), and nothing of the window toolkit: that it links
// is the check that they hold no widget and call none. It is not run.
int main() { return 0; }
