{{{{a}}}} {{a-b}} {{ }} {{ü}}
WITH x AS (SELECT 1) DELETE FROM t