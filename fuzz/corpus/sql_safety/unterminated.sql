x 'open
/* open
"unterminated `back