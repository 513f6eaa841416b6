namespace terminal {}
