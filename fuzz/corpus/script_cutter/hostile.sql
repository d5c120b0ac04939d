CREATE TABLE `a'b;c` (x int COMMENT 'one;
two') ;
SELECT 'it\'s; -- no' # tail
;
/* block -- ; */ SELECT 1;
-- only
-- comments
