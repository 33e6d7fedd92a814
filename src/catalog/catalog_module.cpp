namespace lectora { int catalogAnchor = 0; }
