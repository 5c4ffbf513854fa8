// Keeps the test-support library non-empty before its first module lands.
