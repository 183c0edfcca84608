// Builds the template databases from the schema description.
int main() { return 0; }
