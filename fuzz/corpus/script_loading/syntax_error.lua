local = = end
