DELETE FROM t WHERE 'a' = 'b';
SELECT '{{id}}' /* {{x}} */ -- {{ y }}
