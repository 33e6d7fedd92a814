namespace lectora { int circulationAnchor = 0; }
