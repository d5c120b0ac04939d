SELECT "a""b", 1.5, `x` # not a comment
/* closed */ 'unclosed